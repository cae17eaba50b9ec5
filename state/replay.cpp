// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/replay.h"


#include <cstdio>
#include <ctime>

#include "machine/machine.h"
#include "sound/chip_lanes.h"
#include "state/machine_state.h"
#include "state/state_file.h"
#include "state/state_service.h"

static void Serialize(StateArchive& a, ReplayEvent& e) {
    a.Field(e.frame);
    a.Enum(e.kind, int(ReplayInput::Count));
    a.Field(e.byte);
    a.Field(e.x);
    a.Field(e.y);
    a.Blob(e.state, LargestStatePayload);
}

namespace {

constexpr uint32_t MostEvents = 1u << 26;
constexpr uint8_t EndOfInput = 0xFF;

void SerializeLog(StateArchive& a, ReplayLog& log) {
    a.Begin("RPLY", 1);
    a.Field(log.options);
    a.Blob(log.start, LargestStatePayload);
    a.Field(log.endFrame);
    const uint32_t count = a.Length(uint32_t(log.events.size()), MostEvents);
    if (a.Loading()) log.events.resize(count);
    for (uint32_t i = 0; i < count && !a.Failed(); i++) a.Field(log.events[i]);
    a.End();
}

uint32_t FrameOf(const Machine& m, const ReplaySession& s) {
    return uint32_t(m.host.FrameEvents - s.origin);
}

// The next event of a kind at or before this frame, or none.
const ReplayEvent* Take(Machine& m, ReplaySession& s, ReplayInput kind) {
    size_t& next = s.next[size_t(kind)];
    while (next < s.log.events.size() && s.log.events[next].kind != kind) next++;
    if (next >= s.log.events.size() || s.log.events[next].frame > FrameOf(m, s)) return nullptr;
    return &s.log.events[next++];
}

}  // namespace

bool WriteReplayFile(const std::string& path, const ReplayLog& log, std::string& error) {
    std::vector<uint8_t> payload;
    StateArchive a;
    a.out = &payload;
    SerializeLog(a, const_cast<ReplayLog&>(log));
    return WriteStateFile(path, payload, error, ReplayKind);
}

bool ParseReplay(const uint8_t* data, size_t size, ReplayLog& log, std::string& error) {
    StateArchive a;
    a.mode = ArchiveMode::Load;
    a.in = data;
    a.size = size;
    SerializeLog(a, log);
    if (!a.Failed() && a.pos != a.size) a.Fail("data after the replay");
    error = a.error;
    return !a.Failed();
}

bool ReadReplayFile(const std::string& path, ReplayLog& log, std::string& error) {
    std::vector<uint8_t> payload;
    return ReadStateFile(path, payload, error, ReplayKind) && ParseReplay(payload.data(), payload.size(), log, error);
}

void StartRecording(Machine& m, const std::string& file) {
    // From now on the clock chip follows emulated time, so that the replay
    // reads the same time.
    if (!m.clock.ClockStart)
        m.clock.ClockStart = std::time(nullptr) - time_t(m.clock.FramesRun / uint64_t(m.options.ifreq));
    auto s = std::make_unique<ReplaySession>();
    s->file = file;
    s->origin = m.host.FrameEvents;
    s->log.options = StartOptionsOf(m);
    // The chips' converters start afresh, as in the machine that replays.
    RenewLaneResamplers(m);
    s->log.start = SaveMachineState(m);
    m.state.recording = std::move(s);
    StateMessage(m, "Recording the input into " + file);
}

void StopRecording(Machine& m) {
    std::unique_ptr<ReplaySession> s = std::move(m.state.recording);
    if (!s) return;
    s->log.endFrame = FrameOf(m, *s);
    std::string error;
    if (WriteReplayFile(s->file, s->log, error))
        StateMessage(m, "Replay of " + std::to_string(s->log.endFrame) + " frames written to " + s->file);
    else
        StateMessage(m, "Cannot write the replay " + s->file + ": " + error);
}

void RecordInput(Machine& m, ReplayEvent event) {
    ReplaySession& s = *m.state.recording;
    event.frame = FrameOf(m, s);
    s.log.events.push_back(std::move(event));
}

void RecordGamePort(Machine& m, uint32_t x, uint32_t y, uint8_t buttons) {
    ReplaySession& s = *m.state.recording;
    if (s.havePort && s.x == x && s.y == y && s.buttons == buttons) return;
    s.havePort = true;
    s.x = x;
    s.y = y;
    s.buttons = buttons;
    ReplayEvent e;
    e.kind = ReplayInput::GamePort;
    e.x = x;
    e.y = y;
    e.byte = buttons;
    RecordInput(m, e);
}

bool StartReplay(Machine& m, ReplayLog log) {
    std::string error;
    if (!LoadMachineState(m, log.start.data(), log.start.size(), error)) {
        StateMessage(m, "Cannot play the replay: " + error);
        return false;
    }
    auto s = std::make_unique<ReplaySession>();
    s->log = std::move(log);
    s->origin = m.host.FrameEvents;
    m.state.replay = std::move(s);
    return true;
}

int ReplayKeys(Machine& m, uint8_t* codes, int capacity, bool paused) {
    ReplaySession& s = *m.state.replay;
    const ReplayInput kind = paused ? ReplayInput::PausedKey : ReplayInput::Key;
    int count = 0;
    while (count < capacity) {
        const ReplayEvent* e = Take(m, s, kind);
        if (!e) break;
        codes[count++] = e->byte;
        if (paused) break;
    }
    // A pause the recording did not end would never end here.
    if (paused && count == 0) m.host.PauseFlag = 0;
    return count;
}

void ReplayGamePort(Machine& m, uint32_t& x, uint32_t& y, uint8_t& buttons) {
    ReplaySession& s = *m.state.replay;
    if (const ReplayEvent* e = Take(m, s, ReplayInput::GamePort)) {
        s.havePort = true;
        s.x = e->x;
        s.y = e->y;
        s.buttons = e->byte;
    }
    constexpr uint32_t NoAnswer = 10000;
    x = s.havePort ? s.x : NoAnswer;
    y = s.havePort ? s.y : NoAnswer;
    buttons = s.havePort ? s.buttons : 0xFF;
}

int ReplayConsole(Machine& m) {
    const ReplayEvent* e = Take(m, *m.state.replay, ReplayInput::Console);
    return e && e->byte != EndOfInput ? e->byte : EOF;
}

void ReplayFrameEvents(Machine& m) {
    ReplaySession& s = *m.state.replay;
    while (const ReplayEvent* e = Take(m, s, ReplayInput::State)) RequestStateLoad(m, e->state);
    if (FrameOf(m, s) >= s.log.endFrame) m.cpu.RunFlag = 0;
}
