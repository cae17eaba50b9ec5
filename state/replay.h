// SPDX-License-Identifier: GPL-3.0-or-later
// Input replays. A replay holds how its run began (the machine's options and
// its whole state at that moment, media named by name and SHA-1) and every
// input that reached the machine afterwards with its frame: the key bytes as
// the keyboard delivered them (at a frame event, or one at a time while
// paused), the game port's readings, the built-in menu's characters, the
// states loaded meanwhile (slots, rewind) and the media inserted. Played into
// a machine built from the same options, it gives the same frames and, on a
// host whose time is emulated time (tavo-headless), the same sound.
//
// A replay comes from someone else: it never names a file of the player's.
// Its media are found among the files the player names, by name and SHA-1;
// what the replay saves stays inside its run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "state/media_hash.h"
#include "state/start_options.h"

struct Machine;

enum class ReplayInput : uint8_t { Key, PausedKey, GamePort, Console, State, Count };

struct ReplayEvent {
    uint32_t frame = 0;          // frame events since the recording began
    ReplayInput kind = ReplayInput::Key;
    uint8_t byte = 0;            // key byte, menu character (FFh: end of input), port buttons
    uint32_t x = 0, y = 0;       // game port counts
    std::vector<uint8_t> state;  // a loaded state, packed as a state file packs it
};

// Where a medium goes.
enum class MediaPlace : uint8_t { CartridgeA, CartridgeB, DiskA, DiskB, Tape, Count };
constexpr int MediaPlaceCount = int(MediaPlace::Count);

// A medium as a replay knows it: the name of its file, without folders, and
// the SHA-1 of what the machine holds (a cartridge as loaded, a disk image
// expanded, a tape).
struct ReplayMedium {
    bool present = false;
    std::string name;
    Sha1 digest{};
};

// The medium in a place after a change (an insertion, or an ejection).
struct MediaChange {
    uint32_t frame = 0;
    MediaPlace place = MediaPlace::CartridgeA;
    ReplayMedium medium;
};

struct ReplayLog {
    StartOptions options;
    ReplayMedium startMedia[MediaPlaceCount];
    std::vector<uint8_t> start;  // the state the recording began from, packed
    uint32_t endFrame = 0;       // where the recording stopped
    std::vector<ReplayEvent> events;
    std::vector<MediaChange> mediaChanges;
    // A replay written before media were kept by name and SHA-1: its states
    // are stored as they are and its media changes are unknown.
    bool legacy = false;
};

// A recording or a replay under way (StateService holds each).
struct ReplaySession {
    ReplayLog log;
    std::string file;            // recording: where it goes at the end
    uint64_t origin = 0;         // the host's frame count when it began
    size_t payloadBytes = 0;     // recording: the replay's payload so far
    size_t next[size_t(ReplayInput::Count)] = {};   // replaying: each kind's next event
    size_t nextMediaChange = 0;
    bool havePort = false;       // the game port's reading in effect
    uint32_t x = 0, y = 0;
    uint8_t buttons = 0xFF;
    // Replaying: the files the player named, among which the replay's media
    // are found, and the private copies of disks and tapes made from them.
    std::vector<std::string> offered, copies;
    bool failed = false;         // the replay could not go on as recorded
};

// A recording stops (and is written) before it would pass what a replay
// may hold: its payload, or a day of emulated time.
constexpr uint32_t LongestReplaySeconds = 24 * 60 * 60;

bool WriteReplayFile(const std::string& path, const ReplayLog& log, std::string& error);
bool ReadReplayFile(const std::string& path, ReplayLog& log, std::string& error);
// The replay's payload as ReadReplayFile unpacks it; false with a message
// for a damaged one.
bool ParseReplay(const uint8_t* data, size_t size, ReplayLog& log, std::string& error);

// Recording: begins now (at the end of a slice, or before the first
// instruction) with the machine's state; ends writing the file (false when
// it could not be written).
void StartRecording(Machine& m, const std::string& file);
bool StopRecording(Machine& m);
void RecordInput(Machine& m, ReplayEvent event);
// A state loaded while recording (its payload, packed here).
void RecordLoadedState(Machine& m, const std::vector<uint8_t>& payload);
// The game port reading, recorded when it changed.
void RecordGamePort(Machine& m, uint32_t x, uint32_t y, uint8_t buttons);
// The medium in a place has changed (inserted, ejected, or given up).
void RecordMediaChange(Machine& m, MediaPlace place);
// The medium the machine holds in a place, as a replay names it.
ReplayMedium MediumIn(Machine& m, MediaPlace place);

// Replaying: loads the start state; false (with a message) when the machine
// is not the replay's. offered: the files the player named.
bool StartReplay(Machine& m, ReplayLog log, std::vector<std::string> offered = {});
// After a debugger set the machine back to an earlier frame of the replay
// (a snapshot of its own): the replay's readers go back to the events that
// follow that frame, so that the run again takes them as the first did.
void SetReplayBack(Machine& m);
// Only the keys and the joystick of a replay, from the machine's start, on
// whatever cartridge it holds (a build of the program made since): the
// recording's states, menu input and media changes are left out.
void KeepOnlyInputs(ReplayLog& log);
void StartReplayInputs(Machine& m, ReplayLog log);
// The replay cannot go on as recorded: says why, ends the run, and the
// run's exit status tells it.
void FailReplay(Machine& m, const std::string& why);
// The next recorded change of a place, due at this frame (nullptr: none).
const MediaChange* TakeMediaChange(Machine& m, MediaPlace place);
// The next recorded change of any place due at this frame.
const MediaChange* TakeAnyMediaChange(Machine& m);
// What the host would have delivered: the key bytes of this frame event (or
// the next one while paused), the game port, the menu's next character.
int ReplayKeys(Machine& m, uint8_t* codes, int capacity, bool paused);
void ReplayGamePort(Machine& m, uint32_t& x, uint32_t& y, uint8_t& buttons);
int ReplayConsole(Machine& m);
// At each frame event: the states loaded at this frame; the end of the replay.
void ReplayFrameEvents(Machine& m);
// At each frame event of a recording: it ends at its longest.
void RecordingFrameEvents(Machine& m);
