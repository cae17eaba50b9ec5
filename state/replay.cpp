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

static void Serialize(StateArchive& a, ReplayMedium& medium) {
    a.Field(medium.present);
    a.Text(medium.name, 255);
    a.Bytes(medium.digest.data(), medium.digest.size());
}

static void Serialize(StateArchive& a, MediaChange& change) {
    a.Field(change.frame);
    a.Enum(change.place, MediaPlaceCount);
    a.Field(change.medium);
}

namespace {

constexpr uint32_t MostEvents = 1u << 26;
constexpr uint8_t EndOfInput = 0xFF;
// The fewest bytes an event and a media change take in the payload.
constexpr size_t EventBytes = 4 + 4 + 1 + 4 + 4 + 4;
constexpr size_t MediaChangeBytes = 4 + 4 + 1 + 4 + 20;
// The options and the start's framing, counted before the start state.
constexpr size_t LogOverhead = 64 * 1024;
// Version 2: the media by name and SHA-1, states packed.
constexpr uint16_t ReplayVersion = 2;

uint64_t LongestReplayFrames(int frameRate) {
    return uint64_t(LongestReplaySeconds) * uint64_t(frameRate > 0 ? frameRate : 1);
}

std::string FileNameOf(const char* path) {
    if (!path) return {};
    const std::string p = path;
    return p.substr(p.find_last_of('/') + 1);
}

// A replay written before media were kept by SHA-1 names them by the paths
// of its options: their names say which of the player's files to take (the
// start state's own SHA-1s then check them).
void NameLegacyMedia(ReplayLog& log) {
    const std::string* paths[MediaPlaceCount] = {&log.options.cartridge[0], &log.options.cartridge[1],
                                                 &log.options.disk[0], &log.options.disk[1], &log.options.tape};
    for (int p = 0; p < MediaPlaceCount; p++) {
        log.startMedia[p].present = !paths[p]->empty();
        log.startMedia[p].name = FileNameOf(paths[p]->c_str());
    }
}

void SerializeLog(StateArchive& a, ReplayLog& log) {
    a.Begin("RPLY", ReplayVersion);
    const bool current = a.Since(2);
    a.Field(log.options);
    if (current)
        for (ReplayMedium& medium : log.startMedia) a.Field(medium);
    a.Blob(log.start, LargestStatePayload);
    a.Field(log.endFrame);
    if (!a.Saving() && log.endFrame > LongestReplayFrames(log.options.ifreq)) a.Fail("a replay longer than a day");
    const uint32_t count = a.Count(uint32_t(log.events.size()), MostEvents, EventBytes);
    if (a.Loading()) log.events.resize(count);
    for (uint32_t i = 0; i < count && !a.Failed(); i++) a.Field(log.events[i]);
    if (current) {
        const uint32_t changes = a.Count(uint32_t(log.mediaChanges.size()), MostEvents, MediaChangeBytes);
        if (a.Loading()) log.mediaChanges.resize(changes);
        for (uint32_t i = 0; i < changes && !a.Failed(); i++) a.Field(log.mediaChanges[i]);
    }
    if (a.Loading()) log.legacy = !current;
    if (a.Loading() && !current) NameLegacyMedia(log);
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

// A state of the replay as the machine loads it: legacy replays hold them
// as they are.
bool UnpackedState(const ReplaySession& s, const std::vector<uint8_t>& stored, std::vector<uint8_t>& payload,
                   std::string& error) {
    if (s.log.legacy) {
        payload = stored;
        return true;
    }
    return UnpackState(stored.data(), stored.size(), payload, error);
}

// Keeps the replay within what a reader takes: true when `bytes` more fit,
// else the recording is stopped and written as it is.
bool RoomFor(Machine& m, size_t bytes) {
    ReplaySession& s = *m.state.recording;
    if (s.payloadBytes + bytes <= LargestStatePayload) {
        s.payloadBytes += bytes;
        return true;
    }
    StateMessage(m, "The recording is full (" + std::to_string(LargestStatePayload >> 20) + " MB): it ends here");
    StopRecording(m);
    return false;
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

ReplayMedium MediumIn(Machine& m, MediaPlace place) {
    ReplayMedium medium;
    switch (place) {
    case MediaPlace::CartridgeA:
    case MediaPlace::CartridgeB: {
        const int slot = place == MediaPlace::CartridgeB;
        medium.present = CartridgeLoaded(m, slot);
        if (medium.present) {
            medium.name = FileNameOf(slot ? m.options.cartBGiven : m.options.cartAGiven);
            medium.digest = m.state.rom.cartridges[slot];
        }
        break;
    }
    case MediaPlace::DiskA:
    case MediaPlace::DiskB: {
        std::string path;
        medium.present = DiskDigest(m, place == MediaPlace::DiskB, medium.digest, path);
        medium.name = FileNameOf(path.c_str());
        break;
    }
    default: {
        std::string path;
        medium.present = TapeDigest(m, medium.digest, path);
        medium.name = FileNameOf(path.c_str());
        break;
    }
    }
    if (!medium.present) medium = ReplayMedium{};
    return medium;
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
    for (int p = 0; p < MediaPlaceCount; p++) s->log.startMedia[p] = MediumIn(m, MediaPlace(p));
    // The chips' converters start afresh, as in the machine that replays.
    RenewLaneResamplers(m);
    s->log.start = PackState(SaveMachineState(m));
    s->payloadBytes = LogOverhead + s->log.start.size();
    m.state.recording = std::move(s);
    StateMessage(m, "Recording the input into " + file);
}

bool StopRecording(Machine& m) {
    std::unique_ptr<ReplaySession> s = std::move(m.state.recording);
    if (!s) return true;
    s->log.endFrame = FrameOf(m, *s);
    std::string error;
    const bool written = WriteReplayFile(s->file, s->log, error);
    if (written)
        StateMessage(m, "Replay of " + std::to_string(s->log.endFrame) + " frames written to " + s->file);
    else
        StateMessage(m, "Cannot write the replay " + s->file + ": " + error);
    if (!written) m.state.failures++;
    return written;
}

void RecordInput(Machine& m, ReplayEvent event) {
    if (!RoomFor(m, EventBytes + event.state.size())) return;
    ReplaySession& s = *m.state.recording;
    event.frame = FrameOf(m, s);
    s.log.events.push_back(std::move(event));
}

void RecordLoadedState(Machine& m, const std::vector<uint8_t>& payload) {
    ReplayEvent e;
    e.kind = ReplayInput::State;
    e.state = PackState(payload);
    RecordInput(m, std::move(e));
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

void RecordMediaChange(Machine& m, MediaPlace place) {
    if (!m.state.recording) return;
    MediaChange change;
    change.place = place;
    change.medium = MediumIn(m, place);
    if (!RoomFor(m, MediaChangeBytes + change.medium.name.size())) return;
    ReplaySession& s = *m.state.recording;
    change.frame = FrameOf(m, s);
    s.log.mediaChanges.push_back(std::move(change));
}

bool StartReplay(Machine& m, ReplayLog log, std::vector<std::string> offered) {
    auto s = std::make_unique<ReplaySession>();
    std::vector<uint8_t> start;
    std::string error;
    s->log.legacy = log.legacy;
    if (!UnpackedState(*s, log.start, start, error) || !LoadMachineState(m, start.data(), start.size(), error)) {
        StateMessage(m, "Cannot play the replay: " + error);
        return false;
    }
    s->log = std::move(log);
    s->offered = std::move(offered);
    s->origin = m.host.FrameEvents;
    m.state.replay = std::move(s);
    return true;
}

void KeepOnlyInputs(ReplayLog& log) {
    std::erase_if(log.events, [](const ReplayEvent& e) {
        return e.kind != ReplayInput::Key && e.kind != ReplayInput::PausedKey && e.kind != ReplayInput::GamePort;
    });
    log.mediaChanges.clear();
    log.start.clear();
}

void StartReplayInputs(Machine& m, ReplayLog log) {
    KeepOnlyInputs(log);
    auto s = std::make_unique<ReplaySession>();
    s->log = std::move(log);
    s->origin = m.host.FrameEvents;
    m.state.replay = std::move(s);
}

void FailReplay(Machine& m, const std::string& why) {
    ReplaySession& s = *m.state.replay;
    if (!s.failed) StateMessage(m, "The replay cannot go on: " + why);
    if (!s.failed) m.state.failures++;
    s.failed = true;
    m.cpu.RunFlag = 0;
    m.host.PauseFlag = 0;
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

const MediaChange* TakeMediaChange(Machine& m, MediaPlace place) {
    ReplaySession& s = *m.state.replay;
    const std::vector<MediaChange>& changes = s.log.mediaChanges;
    const size_t next = s.nextMediaChange;
    if (next >= changes.size() || changes[next].frame > FrameOf(m, s) || changes[next].place != place) return nullptr;
    s.nextMediaChange++;
    return &changes[next];
}

const MediaChange* TakeAnyMediaChange(Machine& m) {
    ReplaySession& s = *m.state.replay;
    const size_t next = s.nextMediaChange;
    if (next >= s.log.mediaChanges.size()) return nullptr;
    return TakeMediaChange(m, s.log.mediaChanges[next].place);
}

void SetReplayBack(Machine& m) {
    if (!m.state.replay) return;
    ReplaySession& s = *m.state.replay;
    const uint32_t frame = FrameOf(m, s);
    // The events of this frame were taken before the snapshot was (at the
    // end of the frame's events).
    for (size_t kind = 0; kind < size_t(ReplayInput::Count); ++kind) {
        size_t& next = s.next[kind];
        next = 0;
        while (next < s.log.events.size() &&
               (s.log.events[next].kind != ReplayInput(kind) || s.log.events[next].frame <= frame))
            ++next;
    }
    s.nextMediaChange = 0;
    while (s.nextMediaChange < s.log.mediaChanges.size() && s.log.mediaChanges[s.nextMediaChange].frame <= frame)
        ++s.nextMediaChange;
}

void ReplayFrameEvents(Machine& m) {
    ReplaySession& s = *m.state.replay;
    while (const ReplayEvent* e = Take(m, s, ReplayInput::State)) {
        std::vector<uint8_t> payload;
        std::string error;
        if (!UnpackedState(s, e->state, payload, error)) return FailReplay(m, "a state in it: " + error);
        RequestStateLoad(m, std::move(payload));
    }
    if (FrameOf(m, s) >= s.log.endFrame) m.cpu.RunFlag = 0;
}

void RecordingFrameEvents(Machine& m) {
    ReplaySession& s = *m.state.recording;
    if (FrameOf(m, s) < LongestReplayFrames(m.options.ifreq)) return;
    StateMessage(m, "The recording has reached a day of emulated time: it ends here");
    StopRecording(m);
}
