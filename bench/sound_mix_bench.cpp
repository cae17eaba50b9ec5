// SPDX-License-Identifier: GPL-3.0-or-later
// Mixing speed: processor time per emulated second of the Sound Blaster
// back-end's wavetable mixer (voices, mixer-chip gain, envelope step, 16-bit
// dithered conversion), at qualities 3 and 5, with the 11 voices the chips
// can sound at once and with all 23 voices forced audible. Goal: under 0.5 %
// of one core at quality 3.
#include <algorithm>
#include <cstdio>

#include "bench/process_time.h"
#include "bench/sound_bench.h"

namespace {

struct Bench : SoundBench {
    explicit Bench(int quality)
        : SoundBench([&](EmuOptions& o) {
              o.sound = 255;   // the Sound Blaster
              o.soundquality = quality;
          }) {}

    // The silent band voices of each tone sounded too.
    void ForceAllVoices() {
        for (int v = 0; v < 23; v++) m.sound.soundBlaster.voices[v].volume = 100;
    }

    // Processor seconds per emulated second, best of several runs.
    double Measure(int seconds) {
        const AudioStream& s = m.sound.stream;
        const int blocks = seconds * s.rate / s.blockLength;
        double best = 1e9;
        for (int run = 0; run < 5; run++) {
            const double start = ProcessSeconds();
            for (int b = 0; b < blocks; b++) RenderAudioBlock(m);
            best = std::min(best, (ProcessSeconds() - start) / seconds);
        }
        return best;
    }
};

void Report(int quality, bool all) {
    Bench b(quality);
    b.SoundEverything(!all);
    if (all) b.ForceAllVoices();
    int audible = 0;
    for (const WaveVoice& v : b.m.sound.soundBlaster.voices) audible += v.volume > 0;
    const double perSecond = b.Measure(20);
    std::printf("quality %d, %2d voices audible (%5d Hz, %3d-sample blocks): %7.1f us per emulated second, %.3f %% of one core\n",
                quality, audible, b.m.sound.stream.rate, b.m.sound.stream.blockLength,
                perSecond * 1e6, perSecond * 100);
}

}  // namespace

int main() {
    for (int quality : {3, 5})
        for (bool all : {false, true}) Report(quality, all);
    return 0;
}
