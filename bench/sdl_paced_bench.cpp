// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL tavo paced at 100 %: the C-BIOS MSX2 start screen and the busy MSX1
// game for the seconds given (default 30 each), with the window on SDL's
// offscreen driver unless a display is present and the sound off (-sound 0),
// so that the figure is the emulation's and the display's. Prints the host
// processor time of the whole process per emulated second.
//   build/bench/sdl_paced_bench [seconds]
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/game_rom.h"
#include "bench/sdl_run.h"
#include "host/host.h"
#include "machine/machine.h"

namespace {

constexpr uint8_t QuitKey = 0x44;   // F10

struct Run {
    int frames = 0;
    int limit = 0;
};

double ProcessSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

void OnFrame(void* context, Machine& m) {
    Run& r = *static_cast<Run*>(context);
    if (++r.frames >= r.limit) KeyboardEvent(m, QuitKey);
}

// Processor seconds of one paced run.
double Play(int seconds, std::vector<std::string> args) {
    static SdlHost host;
    Run r;
    r.limit = seconds * 50;
    RunHooks hooks;
    hooks.context = &r;
    hooks.onFrame = OnFrame;
    args.insert(args.begin(), {"-verbose", "0", "-sync", "1", "-sound", "0"});
    const double start = ProcessSeconds();
    RunTavoOnSdl(host, args, hooks);
    return ProcessSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const double idle = Play(seconds, {"-msx2"});
    std::printf("idle: %d emulated seconds, %.3f processor s, %.2f ms per emulated second\n", seconds, idle,
                1000 * idle / seconds);
    const std::string game = DoubledGameRom();
    if (game.empty()) return 0;
    const double busy = Play(seconds, {"-msx1", game});
    std::printf("game: %d emulated seconds, %.3f processor s, %.2f ms per emulated second\n", seconds, busy,
                1000 * busy / seconds);
    return 0;
}
