// SPDX-License-Identifier: GPL-3.0-or-later
// Saved states and rewind on a busy machine: our probe cartridge (every chip
// at work, a disk and a tape read every frame) on an MSX2+ run by the
// headless host. Prints
// - save: serialising the machine, compressing it and writing the file
//   beside its target and renaming it, per save;
// - load: reading, checking and loading it into the running machine;
// - rewind: one snapshot (serialised and compressed in memory) as rewind
//   takes it once per emulated second, as a share of a core at 100 % speed,
//   and the memory that a minute of snapshots holds.
// Each figure is given as wall time and as processor time: on a machine
// shared with other work the wall time includes waiting for the processor.
// "full" fills every RAM block with noise first: the worst case, a program
// that uses all of its memory (the program itself stops making sense).
//   build/bench/state_bench [RAM pages, default 8] [full]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/entry.h"
#include "bench/process_time.h"
#include "host/host.h"
#include "machine/machine.h"
#include "platform/headless/headless_platform.h"
#include "sound/chip_lanes.h"
#include "state/machine_state.h"
#include "state/state_file.h"
#include "state/state_service.h"

namespace {

constexpr uint8_t QuitKey = 0x44;
constexpr int BusyFrame = 300;
constexpr int Repeats = 40;
constexpr int RewindSeconds = 60;

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Wall and processor time of one operation.
struct Timing {
    double wall = 0, processor = 0;
};

struct Stopwatch {
    double wall = Now(), processor = ProcessSeconds();
    Timing Read() const { return {Now() - wall, ProcessSeconds() - processor}; }
};

struct Figures {
    std::vector<Timing> save, load, snapshot;
    size_t fileBytes = 0, payloadBytes = 0, rewindBytes = 0, snapshots = 0;
};

struct Run {
    HeadlessHost host;
    bool fullRam = false;
    int frames = 0, limit = 0;
    std::string file;
    Figures f;
};

void Measure(Run& r, Machine& m) {
    std::string error;
    for (int i = 0; i < Repeats; i++) {
        const Stopwatch watch;
        // As a save does: the chips' resamplers start afresh first.
        RenewLaneResamplers(m);
        WriteStateFile(r.file, SaveMachineState(m), error);
        r.f.save.push_back(watch.Read());
    }
    r.f.fileBytes = std::filesystem::file_size(r.file);
    for (int i = 0; i < Repeats; i++) {
        const Stopwatch watch;
        std::vector<uint8_t> payload;
        if (!ReadStateFile(r.file, payload, error) || !LoadMachineState(m, payload.data(), payload.size(), error))
            std::printf("load failed: %s\n", error.c_str());
        r.f.payloadBytes = payload.size();
        r.f.load.push_back(watch.Read());
    }
}

void OnFrame(void* context, Machine& m) {
    Run& r = *static_cast<Run*>(context);
    r.host.clock += 1193182 / uint64_t(m.options.ifreq);
    ++r.frames;
    if (r.frames == BusyFrame && r.fullRam) {
        std::mt19937 noise(1);
        for (uint8_t* block : m.memory.RamBlocks)
            if (block && block != m.memory.EmptyPage)
                for (int i = 0; i < RamBlockSize; i++) block[i] = uint8_t(noise());
    }
    if (r.frames == BusyFrame) Measure(r, m);
    // The work of a rewind snapshot, timed on its own once a second.
    if (r.frames % m.options.ifreq == 0) {
        const Stopwatch watch;
        PackState(SaveMachineState(m), Packing::Quick);
        r.f.snapshot.push_back(watch.Read());
    }
    if (r.frames >= r.limit) {
        r.f.rewindBytes = m.state.rewind.bytes;
        r.f.snapshots = m.state.rewind.snapshots.size();
        KeyboardEvent(m, QuitKey);
    }
}

std::string MakeMedia(const std::string& dir) {
    std::mt19937 noise(26);
    std::string disk(737280, 0), tape = "\x1F\xA6\xDE\xBA\xCC\x13\x7D\x74" + std::string(100000, 0);
    for (char& c : disk) c = char(noise());
    for (size_t i = 8; i < tape.size(); i++) tape[i] = char(noise());
    std::ofstream(dir + "/disk.dsk", std::ios::binary) << disk;
    std::ofstream(dir + "/tape.cas", std::ios::binary) << tape;
    return dir;
}

void Print(const char* what, const char* kind, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%s, %s: median %.2f ms, fastest %.2f ms, slowest %.2f ms over %zu\n", what, kind,
                times[times.size() / 2] * 1000, times.front() * 1000, times.back() * 1000, times.size());
}

void Print(const char* what, const std::vector<Timing>& timings) {
    std::vector<double> wall, processor;
    for (const Timing& t : timings) {
        wall.push_back(t.wall);
        processor.push_back(t.processor);
    }
    Print(what, "wall", wall);
    Print(what, "processor", processor);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string ram = argc > 1 ? argv[1] : "8";
    const std::string dir = (std::filesystem::temp_directory_path() / "tavo-state-bench").string();
    std::filesystem::create_directories(dir);
    MakeMedia(dir);
    static Run r;
    r.fullRam = argc > 2 && std::string(argv[2]) == "full";
    InitHeadlessHost(r.host);
    r.host.scanCodes = {0x39, 0xB9};
    r.host.platform.rewindSeconds = RewindSeconds;
    r.limit = (RewindSeconds + 10) * 50;
    r.file = dir + "/bench.state";
    RunHooks hooks;
    hooks.context = &r;
    hooks.romDirectory = TAVO_BINARY_DIR;
    hooks.onFrame = OnFrame;
    hooks.framesUnseen = true;
    std::vector<std::string> args = {"tavo", "-verbose", "0", "-sync", "0", "-uperiod", "1", "-msx2+", "-ram", ram,
                                     "-rom", "2", "-fmpac", "1", "-diska", dir + "/disk.dsk", "-tape",
                                     dir + "/tape.cas", TAVO_TEST_ROM_DIR "/state_probe1.rom"};
    std::vector<char*> argv2;
    for (std::string& a : args) argv2.push_back(a.data());
    argv2.push_back(nullptr);
    const double start = Now();
    TavoMain(int(args.size()), argv2.data(), r.host.platform, &hooks);
    const double wall = Now() - start;
    std::printf("machine: MSX2+, %s RAM pages%s, probe cartridge, disk and tape; %d frames in %.2f s\n",
                ram.c_str(), r.fullRam ? " full of noise" : "", r.frames, wall);
    std::printf("state: %zu bytes of payload, %zu bytes in the file\n", r.f.payloadBytes, r.f.fileBytes);
    Print("save (new resamplers, serialise, compress, write beside, rename)", r.f.save);
    Print("load (read, check, load)", r.f.load);
    Print("rewind snapshot (serialise, compress)", r.f.snapshot);
    double total = 0;
    for (const Timing& t : r.f.snapshot) total += t.processor;
    std::printf("rewind: %.3f %% of a core at 100 %% speed (one snapshot per emulated second); "
                "%zu snapshots hold %.2f MB (bound %.0f MB)\n",
                total / double(r.f.snapshot.size()) * 100, r.f.snapshots, double(r.f.rewindBytes) / 1e6,
                double(RewindHistory{}.budget) / 1e6);
    std::filesystem::remove_all(dir);
    return 0;
}
