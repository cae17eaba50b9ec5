// SPDX-License-Identifier: GPL-3.0-or-later
// FM-PAC music speed: processor time per emulated second of the sound stream
// with nine YM2413 channels playing, on the OPL route (Nuked OPL3) and on the
// MIDI route (FluidSynth), at sound qualities 3 and 5. Every quarter second
// each channel gets a new note, as music would. Goals: under 3 % of one core
// on the OPL, under 5 % on MIDI.
#include <algorithm>
#include <cstdio>

#include "bench/process_time.h"
#include "bench/sound_bench.h"

namespace {

struct Bench : SoundBench {
    Bench(int fmpac, int quality)
        : SoundBench([&](EmuOptions& o) {
              o.sound = 255;   // the Sound Blaster
              o.soundquality = quality;
              o.fmpac = fmpac;
          }) {
        FmInstruments();
        FmNotes();
        RenderAudioBlock(m);   // the SoundFont is loaded by now
    }

    // Processor seconds per emulated second, best of several runs.
    double Measure(int seconds) {
        const AudioStream& s = m.sound.stream;
        const int blocksPerNote = s.rate / 4 / s.blockLength;
        const int notes = seconds * 4;
        double best = 1e9;
        for (int run = 0; run < 5; run++) {
            const double start = ProcessSeconds();
            for (int n = 0; n < notes; n++) {
                FmNotes();
                for (int b = 0; b < blocksPerNote; b++) RenderAudioBlock(m);
            }
            const double emulated = double(notes * blocksPerNote * s.blockLength) / s.rate;
            best = std::min(best, (ProcessSeconds() - start) / emulated);
        }
        return best;
    }
};

void Report(int fmpac, int quality) {
    Bench b(fmpac, quality);
    const char* route = fmpac == 1 ? "OPL " : "MIDI";
    if (b.m.sound.soundBlaster.FmRoute != fmpac) {
        std::printf("%s route did not start\n", route);
        return;
    }
    const double perSecond = b.Measure(10);
    std::printf("%s route, quality %d (%5d Hz): %8.1f us per emulated second, %.2f %% of one core\n", route,
                quality, b.m.sound.stream.rate, perSecond * 1e6, perSecond * 100);
}

}  // namespace

int main() {
    for (int fmpac : {1, 2})
        for (int quality : {3, 5}) Report(fmpac, quality);
    return 0;
}
