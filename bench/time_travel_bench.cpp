// SPDX-License-Identifier: GPL-3.0-or-later
// Going back in time after 60 emulated seconds, with the snapshots the
// debug adapter keeps, in two runs:
// - the C cartridge (roms/c_counter: once a frame it counts the frame and
//   adds the count to a total): back to the last write of the total (a frame
//   back), a step back, and back to the last write of D000h, which only
//   C-BIOS's clearing of the RAM at the start makes: the whole minute is run
//   again from its snapshots, the newest first (the slowest case);
// - a 60-second replay of roms/bcd_score (SPACE pressed after its intro,
//   then 15 points a frame): back to the last write of the score, a frame
//   back, and from there to the last write of the game's state, made by the
//   key press near the start;
//   each compared with the last write that the forward run's watch saw
//   (frame and PC).
// Prints each one's wall and processor seconds.
//   build/bench/time_travel_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/entry.h"
#include "app/replay_media.h"
#include "bench/process_time.h"
#include "debug/debug_session.h"
#include "debug/debugger.h"
#include "debug/time_travel.h"
#include "machine/machine.h"
#include "platform/headless/headless_platform.h"
#include "state/replay.h"

namespace {

constexpr uint64_t MinuteFrames = 3000;   // 60 s at 50 Hz

struct LastWrite {
    uint64_t frame = 0;
    unsigned pc = 0;
};

struct Bench {
    DebugSession session;
    HeadlessHost host;
    // The replay's run.
    ReplayLog log;
    std::vector<std::string> offered;
    std::string paths[MediaPlaceCount];
    std::vector<std::string> copies;
    LastWrite lastState, lastScore;   // as the forward run's watches printed them
};

double Wall() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Watch(Bench& b, const char* spec) {
    std::string error;
    b.session.watchpoints.resize(1);
    if (!debugger::ParseWatchpoint(spec, b.session.symbols, b.session.watchpoints[0], error))
        std::printf("%s: %s\n", spec, error.c_str());
}

debugger::TravelResult Time(const char* what, Machine& m, debugger::TravelResult (*travel)(Machine&, std::string&)) {
    const double wall = Wall(), processor = ProcessSeconds();
    std::string error;
    const debugger::TravelResult result = travel(m, error);
    std::printf("%-48s %8.3f s wall %8.3f s processor  %s%s\n", what, Wall() - wall, ProcessSeconds() - processor,
                result.moved ? "moved" : "stayed", error.empty() ? "" : (" (" + error + ")").c_str());
    return result;
}

void Compare(const char* what, Machine& m, const debugger::TravelResult& back, const LastWrite& forward) {
    const uint64_t frame = debugger::CurrentFrame(m);
    const bool same = back.moved && back.hitPc == forward.pc && frame == forward.frame;
    std::printf("  %s: back at frame %llu PC=%04X, forward run's last write frame %llu PC=%04X: %s\n", what,
                (unsigned long long)frame, back.hitPc, (unsigned long long)forward.frame, forward.pc,
                same ? "the same" : "DIFFERENT");
}

bool StartMinute(Machine& m) {
    debugger::EnableTimeTravel(m, true);
    debugger::SetMotion(m, debugger::Motion::Frames, MinuteFrames);
    return true;
}

bool CounterBeforeRun(void*, Machine& m) {
    return StartMinute(m);
}

bool CounterAtStop(void* context, Machine& m) {
    Bench& b = *static_cast<Bench*>(context);
    Watch(b, "write:0C001h");
    Time("back to the last write of the total", m, debugger::ReverseContinue);
    Time("one instruction back", m, debugger::StepBack);
    Watch(b, "write:0D000h");
    Time("back to the RAM's clearing (a minute back)", m, debugger::ReverseContinue);
    return false;
}

bool ReplayOptions(void* context, EmuOptions& options) {
    Bench& b = *static_cast<Bench*>(context);
    std::string error;
    if (BuildAsRecorded(b.log, b.offered, options, b.paths, b.copies, error)) return true;
    std::printf("%s\n", error.c_str());
    return false;
}

bool ReplayBeforeRun(void* context, Machine& m) {
    Bench& b = *static_cast<Bench*>(context);
    return StartReplay(m, b.log, b.offered) && StartMinute(m);
}

bool ReplayAtStop(void* context, Machine& m) {
    Bench& b = *static_cast<Bench*>(context);
    b.session.print = nullptr;
    Watch(b, "write:0C000h");
    Compare("the score", m, Time("back to the last write of the score", m, debugger::ReverseContinue), b.lastScore);
    Watch(b, "write:0C002h");
    Compare("the state", m, Time("back to the last write of the state (the key)", m, debugger::ReverseContinue),
            b.lastState);
    return false;
}

int Run(Bench& b, RunHooks& hooks, const std::vector<std::string>& options) {
    debugger::SetStopsAtHits(b.session, false);
    InitHeadlessHost(b.host);
    b.host.scanCodes = {0x39, 0xB9};
    b.host.consoleScripted = true;
    hooks.context = &b;
    hooks.romDirectory = TAVO_BINARY_DIR;
    hooks.debug = &b.session;
    std::vector<std::string> args = {"tavo-headless", "-verbose", "0", "-sync", "0"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return TavoMain(int(args.size()), argv.data(), b.host.platform, &hooks);
}

void CounterMinute() {
    std::printf("60 s of the C cartridge:\n");
    static Bench b;
    b.session.print = [](const std::string&) {};
    RunHooks hooks;
    hooks.beforeRun = CounterBeforeRun;
    hooks.onDebugStop = CounterAtStop;
    Run(b, hooks, {TAVO_TEST_ROM_DIR "/c_counter.rom"});
}

// The forward run's watch lines: "watch write:... frame F PC=XXXX ...".
void KeepLastWrite(Bench& b, const std::string& line) {
    unsigned long long frame = 0;
    unsigned pc = 0;
    const size_t at = line.find(" frame ");
    if (at == std::string::npos || std::sscanf(line.c_str() + at, " frame %llu PC=%x", &frame, &pc) != 2) return;
    LastWrite& last = line.find("0C002h") != std::string::npos ? b.lastState : b.lastScore;
    last = {frame, pc};
}

void ReplayMinute() {
    std::printf("a 60 s replay of bcd_score:\n");
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavo-time-travel-bench";
    std::filesystem::create_directories(dir);
    const std::string rom = TAVO_TEST_ROM_DIR "/bcd_score.rom", replay = (dir / "game.rpl").string();
    std::filesystem::remove(replay);
    const std::string record = "'" TAVO_BINARY_DIR "/tavo-headless' -verbose 0 --frames 3010 --press "
                               "'when(peek(0C002h) == 1)+2:SPACE:3' --record '" + replay + "' '" + rom + "' >/dev/null";
    static Bench b;
    std::string error;
    if (std::system(record.c_str()) != 0 || !ReadReplayFile(replay, b.log, error)) {
        std::printf("  the replay could not be recorded: %s\n", error.c_str());
        return;
    }
    b.offered = {rom};
    // Both addresses watched forward, printing each write.
    b.session.watchpoints.resize(2);
    debugger::ParseWatchpoint("write:0C002h", b.session.symbols, b.session.watchpoints[0], error);
    debugger::ParseWatchpoint("write:0C000h", b.session.symbols, b.session.watchpoints[1], error);
    b.session.print = [](const std::string& line) { KeepLastWrite(b, line); };
    RunHooks hooks;
    hooks.adjustOptions = ReplayOptions;
    hooks.beforeRun = ReplayBeforeRun;
    hooks.onDebugStop = ReplayAtStop;
    Run(b, hooks, {rom});
    for (const std::string& copy : b.copies) std::filesystem::remove(copy);
    std::filesystem::remove_all(dir);
}

}  // namespace

int main() {
    CounterMinute();
    ReplayMinute();
    return 0;
}
