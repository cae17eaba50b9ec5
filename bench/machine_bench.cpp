// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-machine speed: tavo-headless runs the C-BIOS MSX2 start screen for 600
// emulated seconds and a busy MSX1 game (RUN'23 at its title, the players'
// figures moving) for 300, as automation runs it (no pacing, the runner's
// default frame drawing). The game runs again under the debugger: with a
// conditional breakpoint and a watchpoint ("debug"), and writing a trace
// of a million instructions ("trace", 30 s: the trace ends after about 22
// of them). Prints times real time and the processor seconds of each run.
// Given other tavo-headless programs, runs them in turn with this build's,
// so that they are compared side by side under the same load.
// -scale K runs every workload K times as long, for figures above the noise.
//   build/bench/machine_bench [-runs N] [-scale K] [-only idle|game|debug|trace] [other/tavo-headless ...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/game_rom.h"


namespace {

struct Workload {
    const char* name;
    int seconds;              // emulated, at 50 frames a second
    std::vector<std::string> arguments;
};

struct Timing {
    double wall = 0, processor = 0;
    bool ok = false;
};

// Runs one program in its own directory (the C-BIOS ROMs lie beside it) with
// its output thrown away; the processor time is the child's own.
Timing RunOnce(const std::string& program, const Workload& w) {
    std::vector<std::string> args = {program};
    args.insert(args.end(), w.arguments.begin(), w.arguments.end());
    args.push_back("--frames");
    args.push_back(std::to_string(w.seconds * 50));
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Timing t;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child < 0) return t;
    if (child == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return t;
    t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    t.processor = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    t.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 1;
    int scale = 1;
    std::string only;
    std::vector<std::string> programs = {TAVO_BINARY_DIR "/tavo-headless"};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "-only") && i + 1 < argc) only = argv[++i];
        else if (!std::strcmp(argv[i], "-scale") && i + 1 < argc) scale = std::max(1, std::atoi(argv[++i]));
        else programs.push_back(argv[i]);
    }
    const std::string game = DoubledGameRom();
    const std::string trace = (std::filesystem::temp_directory_path() / "tavo-bench-trace.txt").string();
    std::vector<Workload> workloads = {{"idle", 600, {"-msx2"}}};
    if (game.empty()) {
        std::printf("no %s: the game is left out\n", GameRomPath);
    } else {
        workloads.push_back({"game", 300, {"-msx1", game}});
        // A breakpoint on the interrupt entry whose condition is tested at
        // every interrupt, and a watch on a page of RAM.
        workloads.push_back({"debug", 300, {"-msx1", "--break", "0038h if A == 0FFh", "--watch",
                                            "write:0E000h..0E0FFh", game}});
        workloads.push_back({"trace", 30, {"-msx1", "--trace", "1:1000000:" + trace, game}});
    }
    std::printf("%-6s %-4s %-48s %8s %8s %12s %10s\n", "work", "run", "program", "wall s", "x real", "processor s",
                "x per cpu");
    for (Workload& w : workloads) {
        if (!only.empty() && only != w.name) continue;
        if (std::string(w.name) != "trace") w.seconds *= scale;
        for (int run = 1; run <= runs; ++run) {
            for (const std::string& program : programs) {
                const Timing t = RunOnce(program, w);
                if (!t.ok) {
                    std::printf("%-6s %-4d %-48s FAILED\n", w.name, run, program.c_str());
                    continue;
                }
                std::printf("%-6s %-4d %-48s %8.2f %8.1f %12.2f %10.1f\n", w.name, run, program.c_str(), t.wall,
                            w.seconds / t.wall, t.processor, w.seconds / t.processor);
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
