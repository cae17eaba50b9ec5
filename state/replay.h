// SPDX-License-Identifier: GPL-3.0-or-later
// Input replays. A replay holds how its run began (the machine's options and
// its whole state at that moment, media named by path and SHA-1) and every
// input that reached the machine afterwards with its frame: the key bytes as
// the keyboard delivered them (at a frame event, or one at a time while
// paused), the game port's readings, the built-in menu's characters, and the
// states loaded meanwhile (slots, rewind). Played into a machine built from
// the same options, it gives the same frames and, on a host whose time is
// emulated time (tavo-headless), the same sound.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "state/start_options.h"

struct Machine;

enum class ReplayInput : uint8_t { Key, PausedKey, GamePort, Console, State, Count };

struct ReplayEvent {
    uint32_t frame = 0;          // frame events since the recording began
    ReplayInput kind = ReplayInput::Key;
    uint8_t byte = 0;            // key byte, menu character (FFh: end of input), port buttons
    uint32_t x = 0, y = 0;       // game port counts
    std::vector<uint8_t> state;  // a loaded state's payload
};

struct ReplayLog {
    StartOptions options;
    std::vector<uint8_t> start;  // the state the recording began from
    uint32_t endFrame = 0;       // where the recording stopped
    std::vector<ReplayEvent> events;
};

// A recording or a replay under way (StateService holds each).
struct ReplaySession {
    ReplayLog log;
    std::string file;            // recording: where it goes at the end
    uint64_t origin = 0;         // the host's frame count when it began
    size_t next[size_t(ReplayInput::Count)] = {};   // replaying: each kind's next event
    bool havePort = false;       // the game port's reading in effect
    uint32_t x = 0, y = 0;
    uint8_t buttons = 0xFF;
};

bool WriteReplayFile(const std::string& path, const ReplayLog& log, std::string& error);
bool ReadReplayFile(const std::string& path, ReplayLog& log, std::string& error);
// The replay's payload as ReadReplayFile unpacks it; false with a message
// for a damaged one.
bool ParseReplay(const uint8_t* data, size_t size, ReplayLog& log, std::string& error);

// Recording: begins now (at the end of a slice, or before the first
// instruction) with the machine's state; ends writing the file.
void StartRecording(Machine& m, const std::string& file);
void StopRecording(Machine& m);
void RecordInput(Machine& m, ReplayEvent event);
// The game port reading, recorded when it changed.
void RecordGamePort(Machine& m, uint32_t x, uint32_t y, uint8_t buttons);

// Replaying: loads the start state; false (with a message) when the machine
// is not the replay's.
bool StartReplay(Machine& m, ReplayLog log);
// What the host would have delivered: the key bytes of this frame event (or
// the next one while paused), the game port, the menu's next character.
int ReplayKeys(Machine& m, uint8_t* codes, int capacity, bool paused);
void ReplayGamePort(Machine& m, uint32_t& x, uint32_t& y, uint8_t& buttons);
int ReplayConsole(Machine& m);
// At each frame event: the states loaded at this frame; the end of the replay.
void ReplayFrameEvents(Machine& m);
