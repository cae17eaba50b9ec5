// SPDX-License-Identifier: GPL-3.0-or-later
// The whole audio path in a paced run: tavo on the SDL host, real time, with
// our steady-tone cartridge on C-BIOS, for 60 emulated seconds (or the number
// of seconds given) on the back-end of the -sound value given next (6, the
// chips synthesised, by default). Prints the audio queue's depth range, underruns and the
// samples the pacing added or dropped, and the processor time of the
// emulation thread and of SDL's audio thread; then the same run with -sound 0,
// so that the difference is the mixer's share.
//
// Needs an audio device: a sound server, or SDL_AUDIODRIVER=dummy (which
// consumes the queue in real time without playing it). Without a display, the
// window goes to SDL's offscreen driver.
#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/entry.h"
#include "bench/sdl_run.h"
#include "host/host.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_host.h"

namespace {

constexpr uint8_t QuitKey = 0x44;

struct Run {
    int frames = 0;
    int limit = 0;
    PcmQueueStats stats;
    double mainSeconds = 0;     // this thread's processor time
    double audioSeconds = 0;    // SDL's audio threads
    SdlHost* host = nullptr;
};

double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Processor time of this process's threads whose name starts with "SDLAudio".
double AudioThreadSeconds() {
    double total = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return 0;
    while (dirent* e = readdir(tasks)) {
        if (e->d_name[0] == '.') continue;
        const std::string base = std::string("/proc/self/task/") + e->d_name;
        char name[64] = {};
        if (FILE* f = std::fopen((base + "/comm").c_str(), "r")) {
            if (!std::fgets(name, sizeof name, f)) name[0] = 0;
            std::fclose(f);
        }
        if (std::strncmp(name, "SDLAudio", 8) != 0) continue;
        if (FILE* f = std::fopen((base + "/stat").c_str(), "r")) {
            char line[1024] = {};
            if (std::fgets(line, sizeof line, f)) {
                const char* p = std::strrchr(line, ')');
                unsigned long utime = 0, stime = 0;
                if (p && std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                                     &utime, &stime) == 2)
                    total += double(utime + stime) / double(sysconf(_SC_CLK_TCK));
            }
            std::fclose(f);
        }
    }
    closedir(tasks);
    return total;
}

void OnFrame(void* context, Machine& m) {
    Run& r = *static_cast<Run*>(context);
    if (++r.frames >= r.limit) KeyboardEvent(m, QuitKey);
}

void OnRunEnded(void* context, Machine&) {
    Run& r = *static_cast<Run*>(context);
    r.stats = r.host->audioStats;
    r.audioSeconds = AudioThreadSeconds();
}

Run Play(int seconds, const char* sound) {
    static SdlHost host;
    Run r;
    r.limit = seconds * 50;
    r.host = &host;
    RunHooks hooks;
    hooks.context = &r;
    hooks.onFrame = OnFrame;
    hooks.onRunEnded = OnRunEnded;
    const std::string rom = std::string(TAVO_TEST_ROM_DIR) + "/sound_tone.rom";
    const double start = ThreadSeconds();
    RunTavoOnSdl(host, {"-verbose", "0", "-sync", "1", "-sound", sound, rom}, hooks);
    r.mainSeconds = ThreadSeconds() - start;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const char* sound = argc > 2 ? argv[2] : "6";
    const Run with = Play(seconds, sound);
    const PcmQueueStats& s = with.stats;
    if (s.blocks == 0) {
        std::printf("No audio was queued: no audio device? (try SDL_AUDIODRIVER=dummy)\n");
        return 1;
    }
    const double ms = 1000.0 / s.rate;
    std::printf("%d emulated seconds paced, %lld blocks at %d Hz\n", seconds, (long long)s.blocks, s.rate);
    std::printf("queue depth %.1f - %.1f ms after the first 2 s, %d underruns, %d cut-backs, "
                "%lld samples repeated, %lld dropped\n",
                s.lowest * ms, s.highest * ms, s.underruns, s.cutBacks, (long long)s.added,
                (long long)s.dropped);
    const Run without = Play(seconds, "0");
    std::printf("emulation thread: %.3f s with -sound %s, %.3f s with -sound 0\n", with.mainSeconds,
                sound, without.mainSeconds);
    std::printf("SDL audio thread: %.3f s\n", with.audioSeconds);
    const double path = (with.mainSeconds - without.mainSeconds + with.audioSeconds) / seconds;
    std::printf("audio path: %.3f %% of one core\n", path * 100);
    return 0;
}
