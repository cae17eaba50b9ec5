// SPDX-License-Identifier: GPL-3.0-or-later
// Frame pacing of tavo on the SDL host: the C-BIOS screen at 100 % speed for
// 60 emulated seconds (or the number of seconds given, and the frame rate
// given as second argument, 50 or 60; further arguments go to tavo). Prints the achieved frame rate, the
// jitter of the frame intervals, and the host processor time per emulated
// second, paced and then unpaced (-sync 0, the emulation alone), so that the
// difference is what waiting costs.
//
// Without a display the window goes to SDL's offscreen driver; without a
// sound server use SDL_AUDIODRIVER=dummy.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/entry.h"
#include "host/host.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_host.h"

namespace {

constexpr uint8_t QuitKey = 0x44;

double Seconds(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The host's own wait, timed in processor time: what pacing itself costs.
void (*HostWaitUntil)(void*, uint64_t) = nullptr;
double WaitingSeconds = 0;

void MeasuredWaitUntil(void* context, uint64_t time) {
    const double start = Seconds(CLOCK_THREAD_CPUTIME_ID);
    HostWaitUntil(context, time);
    WaitingSeconds += Seconds(CLOCK_THREAD_CPUTIME_ID) - start;
}

struct Run {
    int frames = 0;
    int limit = 0;
    std::vector<double> at;   // host time of each frame, seconds
    double processorSeconds = 0;
    double threadSeconds = 0;   // the emulation thread's share
    double waitingSeconds = 0;
};

void OnFrame(void* context, Machine& m) {
    Run& r = *static_cast<Run*>(context);
    r.at.push_back(Seconds(CLOCK_MONOTONIC));
    if (++r.frames >= r.limit) KeyboardEvent(m, QuitKey);
}

Run Play(int seconds, int ifreq, bool paced, const std::vector<std::string>& extra) {
    static SdlHost host;
    host = SdlHost{};
    Platform platform;
    CreateSdlPlatform(platform, host);
    HostWaitUntil = platform.WaitUntil;
    platform.WaitUntil = MeasuredWaitUntil;
    WaitingSeconds = 0;
    host.scanCodes = {0x39, 0xB9};   // answers the start prompt
    Run r;
    r.limit = seconds * ifreq;
    r.at.reserve(size_t(r.limit) + 1);
    RunHooks hooks;
    hooks.context = &r;
    hooks.romDirectory = TAVO_BINARY_DIR;
    hooks.onFrame = OnFrame;
    std::vector<std::string> args = {"tavo", "-verbose", "0", "-ifreq", std::to_string(ifreq),
                                     "-sync", paced ? "1" : "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const double start = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double threadStart = Seconds(CLOCK_THREAD_CPUTIME_ID);
    TavoMain(int(args.size()), argv.data(), platform, &hooks);
    if (platform.Close) platform.Close(platform.context);
    r.processorSeconds = Seconds(CLOCK_PROCESS_CPUTIME_ID) - start;
    r.threadSeconds = Seconds(CLOCK_THREAD_CPUTIME_ID) - threadStart;
    r.waitingSeconds = WaitingSeconds;
    return r;
}

// Rate over the run after the first second, and the intervals' spread.
void Report(const Run& r, int ifreq, int seconds) {
    const size_t first = size_t(ifreq);
    if (r.at.size() < first + 2) return;
    std::vector<double> intervals;
    for (size_t i = first + 1; i < r.at.size(); i++) intervals.push_back(r.at[i] - r.at[i - 1]);
    const double total = r.at.back() - r.at[first];
    const double rate = double(intervals.size()) / total;
    double mean = total / double(intervals.size()), variance = 0;
    for (double d : intervals) variance += (d - mean) * (d - mean);
    const double spread = std::sqrt(variance / double(intervals.size()));
    const auto [low, high] = std::minmax_element(intervals.begin(), intervals.end());
    std::printf("paced: %.4f Hz over %zu frames; interval %.3f ms, jitter (standard deviation) "
                "%.3f ms, shortest %.3f ms, longest %.3f ms\n",
                rate, intervals.size(), mean * 1000, spread * 1000, *low * 1000, *high * 1000);
    std::printf("paced: %.3f s of processor time, %.2f %% of a core per emulated second; "
                "waiting for frames took %.3f s of it, %.2f %% of a core\n",
                r.processorSeconds, r.processorSeconds / seconds * 100, r.waitingSeconds,
                r.waitingSeconds / seconds * 100);
    std::printf("paced: the emulation thread %.3f s, SDL's threads (audio, renderer) %.3f s\n",
                r.threadSeconds, r.processorSeconds - r.threadSeconds);
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int ifreq = argc > 2 && std::atoi(argv[2]) == 60 ? 60 : 50;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const std::vector<std::string> extra(argv + std::min(argc, 3), argv + argc);
    const Run paced = Play(seconds, ifreq, true, extra);
    Report(paced, ifreq, seconds);
    const Run unpaced = Play(seconds, ifreq, false, extra);
    std::printf("unpaced (the emulation alone): %.3f s of processor time for the same frames, "
                "%.3f s of it on the emulation thread\n",
                unpaced.processorSeconds, unpaced.threadSeconds);
    std::printf("beyond the emulation: %.2f %% of a core on the emulation thread, %.2f %% for "
                "the whole process\n",
                (paced.threadSeconds - unpaced.threadSeconds) / seconds * 100,
                (paced.processorSeconds - unpaced.processorSeconds) / seconds * 100);
    return 0;
}
