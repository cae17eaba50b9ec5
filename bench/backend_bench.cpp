// SPDX-License-Identifier: GPL-3.0-or-later
// The sound back-ends' cost: processor time per emulated second of each
// -sound choice with every PSG and SCC channel sounding and the envelope
// running, counting the 291 envelope ticks, a frame's worth of register
// writes 50 times a second and the rendering of the stream (the platform's
// software device included). Goal: under 2 % of one core each, the AWE32
// with reverb and chorus under 5 %.
#include <algorithm>
#include <cstdio>

#include "bench/process_time.h"
#include "bench/sound_bench.h"

namespace {

constexpr int TicksPerSecond = 291, FramesPerSecond = 50;

struct Bench : SoundBench {
    Bench(int sound, int reverb, int chorus)
        : SoundBench([&](EmuOptions& o) {
              o.sound = sound;
              o.reverb = reverb;
              o.chorus = chorus;
              o.speakerchannels[0] = 7;   // an SCC channel first: the list is walked
          }) {}

    // A frame of music: every channel's pitch moves.
    void Frame(int n) {
        for (int c = 0; c < 3; c++) Psg(uint8_t(2 * c), uint8_t(100 + (n * 7 + 40 * c) % 150));
        for (int k = 0; k < 5; k++) Scc(uint8_t(0x80 + 2 * k), uint8_t(100 + (n * 5 + 30 * k) % 150));
    }

    double Measure(int seconds) {
        const AudioStream& s = m.sound.stream;
        const int blocksPerSecond = s.rate / s.blockLength;
        double best = 1e9;
        for (int run = 0; run < 3; run++) {
            const double start = ProcessSeconds();
            for (int second = 0; second < seconds; second++) {
                for (int f = 0; f < FramesPerSecond; f++) Frame(second * FramesPerSecond + f);
                for (int t = 0; t < TicksPerSecond; t++) m.sound.driver->TimerTick(m);
                for (int b = 0; b < blocksPerSecond; b++) RenderAudioBlock(m);
            }
            best = std::min(best, (ProcessSeconds() - start) / seconds);
        }
        return best;
    }
};

void Report(int sound, const char* name, int reverb = 7, int chorus = 0) {
    Bench b(sound, reverb, chorus);
    b.SoundEverything(true);
    const double perSecond = b.Measure(10);
    std::printf("-sound %d (%s, %d Hz): %8.1f us per emulated second, %.3f %% of one core\n", sound,
                name, b.m.sound.stream.rate, perSecond * 1e6, perSecond * 100);
}

}  // namespace

int main() {
    Report(1, "PC speaker");
    Report(2, "Adlib, OPL3");
    Report(3, "Sound Blaster 16");
    Report(4, "Gravis Ultrasound");
    Report(5, "AWE32, reverb 7, chorus 0");
    Report(5, "AWE32, reverb 100, chorus 100", 100, 100);
    return 0;
}
