// SPDX-License-Identifier: GPL-3.0-or-later
// The chip engine's cost (-sound 6): processor time per emulated second with
// every chip busy, driven line tick by line tick as the machine drives it:
// three PSG tones with the noise and the envelope, five SCC channels, new
// tone and SCC periods every frame, and the FM-PAC's nine channels with a
// new note every quarter second, on the YM2413 itself, on the OPL and on the
// MIDI synthesiser (or without the FM-PAC), at 44.1 and 48 kHz. Each chip is made at its own rate, resampled and mixed,
// and the stream converted to 16 bits; then the same with nobody listening
// (the chips only move on). Goal: under 5 % of one core.
#include <algorithm>
#include <cstdio>

#include "bench/process_time.h"
#include "bench/sound_bench.h"

namespace {

constexpr int FramesPerSecond = 50;
constexpr int TicksPerFrame = 313 * 3;

struct Bench : SoundBench {
    Bench(int fmpac, int rate, bool listening)
        : SoundBench([&](EmuOptions& o) {
              o.sound = 6;
              o.fmpac = fmpac;
              o.soundrate = rate;
          }, listening) {
        SoundEverything(true);
        FmInstruments();
        FmNotes();
    }

    // One frame: new periods on the tones and the SCC, a new FM note every
    // quarter second, then the frame's line ticks.
    void Frame(int frame) {
        for (int c = 0; c < 3; c++) Psg(uint8_t(2 * c), uint8_t(60 + (frame * 7 + 40 * c) % 180));
        for (int k = 0; k < 5; k++) Scc(uint8_t(0x80 + 2 * k), uint8_t(80 + (frame * 5 + 30 * k) % 160));
        if (frame % (FramesPerSecond / 4) == 0) FmNotes();
        for (int t = 0; t < TicksPerFrame; t++) SoundLineTick(m);
    }

    // Processor seconds per emulated second, best of several runs.
    double Measure(int seconds) {
        double best = 1e9;
        int frame = 0;
        for (int run = 0; run < 5; run++) {
            const double start = ProcessSeconds();
            for (int f = 0; f < seconds * FramesPerSecond; f++) Frame(frame++);
            best = std::min(best, (ProcessSeconds() - start) / seconds);
        }
        return best;
    }
};

void Report(int fmpac, int rate, bool listening) {
    Bench b(fmpac, rate, listening);
    const char* const routes[] = {"PSG and SCC          ", "PSG, SCC, FM on OPL  ", "PSG, SCC, FM on MIDI ",
                                  "", "PSG, SCC, FM (YM2413)"};
    const char* route = routes[fmpac];
    if (b.m.sound.chips.FmRoute != fmpac) {
        std::printf("%s: the route did not start\n", route);
        return;
    }
    const double perSecond = b.Measure(10);
    std::printf("%s at %d Hz, %s: %8.1f us per emulated second, %.3f %% of one core\n", route, rate,
                listening ? "heard  " : "unheard", perSecond * 1e6, perSecond * 100);
}

}  // namespace

int main() {
    for (int fmpac : {0, 4, 1, 2})
        for (int rate : {44100, 48000})
            for (bool listening : {true, false}) Report(fmpac, rate, listening);
    return 0;
}
