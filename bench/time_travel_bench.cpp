// SPDX-License-Identifier: GPL-3.0-or-later
// Going back in time after 60 emulated seconds of the C cartridge
// (roms/c_counter: once a frame it counts the frame and adds the count to
// a total), with the snapshots the debug adapter keeps: back to the last
// write of the total (a frame back), a step back, and back to the last
// write of D000h, which only C-BIOS's clearing of the RAM at the start
// makes: the whole minute is run again from its snapshots, the newest
// first (the slowest case). Prints each one's wall and processor seconds.
//   build/bench/time_travel_bench
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/entry.h"
#include "bench/process_time.h"
#include "debug/debug_session.h"
#include "debug/debugger.h"
#include "debug/time_travel.h"
#include "machine/machine.h"
#include "platform/headless/headless_platform.h"

namespace {

struct Bench {
    DebugSession session;
    HeadlessHost host;
};

double Wall() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Time(const char* what, Machine& m, debugger::TravelResult (*travel)(Machine&, std::string&)) {
    const double wall = Wall(), processor = ProcessSeconds();
    std::string error;
    const debugger::TravelResult result = travel(m, error);
    std::printf("%-44s %8.3f s wall %8.3f s processor  %s%s\n", what, Wall() - wall, ProcessSeconds() - processor,
                result.moved ? "moved" : "stayed", error.empty() ? "" : (" (" + error + ")").c_str());
}

bool BeforeRun(void* context, Machine& m) {
    Bench& b = *static_cast<Bench*>(context);
    debugger::EnableTimeTravel(m, true);
    debugger::SetMotion(m, debugger::Motion::Frames, 3000);
    (void)b;
    return true;
}

bool AtStop(void* context, Machine& m) {
    Bench& b = *static_cast<Bench*>(context);
    std::string error;
    b.session.watchpoints.resize(1);
    debugger::ParseWatchpoint("write:0C001h", b.session.symbols, b.session.watchpoints[0], error);
    Time("back to the last write of the total", m, debugger::ReverseContinue);
    Time("one instruction back", m, debugger::StepBack);
    debugger::ParseWatchpoint("write:0D000h", b.session.symbols, b.session.watchpoints[0], error);
    Time("back to the RAM's clearing (a minute back)", m, debugger::ReverseContinue);
    return false;
}

}  // namespace

int main() {
    static Bench b;
    debugger::SetStopsAtHits(b.session, true);
    b.session.print = [](const std::string&) {};
    InitHeadlessHost(b.host);
    b.host.scanCodes = {0x39, 0xB9};
    b.host.consoleScripted = true;
    RunHooks hooks;
    hooks.context = &b;
    hooks.romDirectory = TAVO_BINARY_DIR;
    hooks.beforeRun = BeforeRun;
    hooks.onDebugStop = AtStop;
    hooks.debug = &b.session;
    std::vector<std::string> args = {"tavo-headless", "-verbose", "0", "-sync", "0",
                                     TAVO_TEST_ROM_DIR "/c_counter.rom"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return TavoMain(int(args.size()), argv.data(), b.host.platform, &hooks);
}
