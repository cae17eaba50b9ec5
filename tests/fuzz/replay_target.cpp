// SPDX-License-Identifier: GPL-3.0-or-later
// Replays as the outside world could hand them to the program: a whole replay
// file (framing, zlib, CRC), its payload as it is, or the payload of a
// recording this process made with bytes changed behind the checksum, so that
// every field's check is reached. A parsed replay is played as tavo-headless
// plays one: the machine is built from the replay's options, starts from its
// state and takes its keys, menu lines and loaded states for a few frames.
// A refused replay leaves the machine as it was; a played one never creates
// or changes a file of the player's (its folder, its slots, its temporary
// files, the media it offers) and ends within the frames it was given.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/replay_media.h"
#include "machine/machine.h"
#include "state/machine_state.h"
#include "state/replay.h"
#include "state/state_file.h"
#include "state/state_service.h"
#include "storage/temporary_files.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_targets.h"
#include "tests/support/machine_session.h"

namespace fs = std::filesystem;

namespace {

// The emulated time a replay is played for: a few frames at the usual rate,
// fewer for a replay whose machine runs slow frames or a fast processor.
constexpr int MostFrames = 8;
constexpr int ProcessorMillisecondsPlayed = 200;

// The player's own files a replay must leave alone: something in its folder
// under the names a recorded menu line could give, and a slot of each model.
const char* const PlayerFiles[] = {"victim.dsk", "victim.rom", "victim.cas", "Tavo0000.bmp",
                                   "data/tavo/states/msx1-1.state", "data/tavo/states/msx2-1.state",
                                   "data/tavo/states/msx2plus-1.state"};

std::string PlayerFolder() {
    return ScratchFile("player");
}

void MakePlayerFiles() {
    fs::create_directories(PlayerFolder() + "/data/tavo/states");
    for (const char* name : PlayerFiles) {
        const std::string text = std::string("the player's own ") + name;
        WriteBytes(PlayerFolder() + "/" + name, std::vector<uint8_t>(text.begin(), text.end()));
    }
}

// Every file under a folder with its bytes.
std::map<std::string, std::vector<uint8_t>> FolderContents(const std::string& folder) {
    std::map<std::string, std::vector<uint8_t>> contents;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        if (!it->is_directory(ignored)) contents[it->path().string()] = ReadBytes(it->path().string());
    }
    return contents;
}

// The program runs in the player's folder with its data there (slots go to
// XDG_DATA_HOME); the caller's folder and environment come back afterwards.
template <typename F>
void InPlayerFolder(F f) {
    const fs::path caller = fs::current_path();
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::string callerData = data ? data : "";
    fs::current_path(PlayerFolder());
    setenv("XDG_DATA_HOME", (PlayerFolder() + "/data").c_str(), 1);
    f();
    if (data) setenv("XDG_DATA_HOME", callerData.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    fs::current_path(caller);
}

// A recording of this process: an MSX1 that takes a key stroke, opens the
// menu (mutes, unmutes, resumes) and loads a state it saved, so that the
// payload holds an event of every kind a keyboard and a menu make. Made once.
constexpr uint8_t MenuPress[] = {0xE0, 0x1D, 0x43};     // Right Ctrl + F9
constexpr uint8_t MenuRelease[] = {0xC3, 0xE0, 0x9D};

std::vector<uint8_t> MakeOwnRecording() {
    const std::string replay = ScratchFile("own.replay"), state = ScratchFile("own.state");
    MachineRun run;
    run.arguments = {"-msx1", "-ram", "4", "-vram", "2"};
    run.frames = MostFrames;
    run.console = "m\nm\nb\n";
    run.beforeRun = [&](Machine& m) {
        StartRecording(m, replay);
        return true;
    };
    run.atFrame = [&](Machine& m, int frame) {
        if (frame == 1) KeyboardEvent(m, 0x1E);   // A
        if (frame == 2) KeyboardEvent(m, 0x9E);
        if (frame == 3)
            for (uint8_t code : MenuPress) KeyboardEvent(m, code);
        if (frame == 4)
            for (uint8_t code : MenuRelease) KeyboardEvent(m, code);
        if (frame == 5) RequestStateSave(m, state);
        if (frame == 6) RequestStateLoad(m, state);
    };
    Quietly([&] { RunMachineSession(run, [](const std::function<int()>& main) { return main(); }); });
    std::vector<uint8_t> payload;
    std::string error;
    if (!ReadStateFile(replay, payload, error, ReplayKind)) std::abort();
    return payload;
}

const std::vector<uint8_t>& OwnRecording() {
    static const std::vector<uint8_t> payload = [] {
        ClearFuzzScratch();
        return MakeOwnRecording();
    }();
    return payload;
}

// First byte modulo 3: 0, the rest is a replay file; 1, the rest is a
// replay's payload; 2, the rest is a list of changes, three bytes of offset
// and one of value each, made to this process's own recording.
bool Parse(FuzzInput& in, uint8_t mode, ReplayLog& log, std::string& error) {
    std::vector<uint8_t> payload;
    if (mode % 3 == 0) {
        const std::vector<uint8_t> file = in.Rest();
        if (!UnpackState(file.data(), file.size(), payload, error, ReplayKind)) return false;
    } else if (mode % 3 == 1) {
        payload = in.Rest();
    } else {
        payload = OwnRecording();
        while (!in.Empty()) {
            const uint32_t offset = uint32_t(in.Byte()) | uint32_t(in.Byte()) << 8 | uint32_t(in.Byte()) << 16;
            payload[offset % payload.size()] = in.Byte();
        }
    }
    return ParseReplay(payload.data(), payload.size(), log, error);
}

int FramesToPlay(const StartOptions& o) {
    const long frames = long(ProcessorMillisecondsPlayed) * o.ifreq * 100 / (1000L * o.cpuspeed);
    return int(std::clamp(frames, 1L, long(MostFrames)));
}

// The player's files it offers as media: a replay finds its media among
// them by name and SHA-1, and plays disks and tapes from private copies.
std::vector<std::string> Offered() {
    return {PlayerFolder() + "/victim.dsk", PlayerFolder() + "/victim.rom", PlayerFolder() + "/victim.cas"};
}

// Frames a run may take beyond those it was given before it counts as not
// ending: the quit key is taken at the next frame interrupt.
constexpr int FramesToQuit = 2;

struct Outcome {
    bool refusedAsItWas = true;   // a refused start left the machine untouched
    bool ended = true;            // the run ended when asked to
};

Outcome Play(ReplayLog log) {
    Outcome outcome;
    std::string media[MediaPlaceCount];
    std::vector<std::string> copies;
    MachineRun run;
    run.frames = FramesToPlay(log.options);
    run.adjustOptions = [&](EmuOptions& o) {
        std::string error;
        return BuildAsRecorded(log, Offered(), o, media, copies, error);
    };
    run.beforeRun = [&](Machine& m) {
        const std::vector<uint8_t> before = SaveMachineState(m);
        if (StartReplay(m, std::move(log), Offered())) return true;
        outcome.refusedAsItWas = !m.state.replay && SaveMachineState(m) == before;
        return false;
    };
    run.atFrame = [&](Machine& m, int frame) {
        if (frame <= run.frames + FramesToQuit) return;
        outcome.ended = false;
        m.cpu.RunFlag = 0;
    };
    Quietly([&] { RunMachineSession(run, [](const std::function<int()>& main) { return main(); }); });
    for (const std::string& copy : copies) RemoveTemporaryFile(copy);
    return outcome;
}

}  // namespace

bool FuzzReplay(const uint8_t* data, size_t size) {
    if (!HaveCbiosRoms()) return true;
    OwnRecording();
    ClearFuzzScratch();
    FuzzInput in(data, size);
    const uint8_t mode = in.Byte();
    ReplayLog log;
    std::string error;
    if (!Parse(in, mode, log, error)) return !error.empty();
    MakePlayerFiles();
    const auto before = FolderContents(PlayerFolder());
    Outcome outcome;
    InPlayerFolder([&] { outcome = Play(std::move(log)); });
    return outcome.refusedAsItWas && outcome.ended && FolderContents(PlayerFolder()) == before &&
           LeftoverTemporaryFiles() == 0;
}
