// FM-PAC music speed: processor time per emulated second of the sound stream
// with nine YM2413 channels playing, on the OPL route (Nuked OPL3) and on the
// MIDI route (FluidSynth), at sound qualities 3 and 5. Every quarter second
// each channel gets a new note, as music would. Goals: under 3 % of one core
// on the OPL, under 5 % on MIDI.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "machine/machine.h"
#include "platform/headless/headless_platform.h"
#include "sound/sound.h"

namespace {

double ProcessSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

constexpr int Channels = 9;
// F-numbers of a C major scale in one block.
constexpr int Scale[8] = {172, 193, 217, 230, 258, 290, 325, 345};

struct Bench {
    std::unique_ptr<Machine> owner = std::make_unique<Machine>();
    Machine& m = *owner;
    HeadlessHost host;
    int step = 0;

    Bench(int fmpac, int quality) {
        InitHeadlessHost(host);
        m.platform = &host.platform;
        m.options.verbose = 0;
        m.options.soundquality = quality;
        m.options.volume = 15;
        m.options.fmpac = fmpac;
        unsetenv("BLASTER");
        SelectSoundDriver(m);
        for (int c = 0; c < Channels; c++) Fm(uint8_t(0x30 + c), uint8_t((c + 1) << 4 | 2));
        Play();
        RenderAudioBlock(m);   // the SoundFont is loaded by now
    }
    ~Bench() { ShutdownSound(m); }

    void Fm(uint8_t r, uint8_t v) { SoundFmEntry(m, r, v); }

    // Each channel: key off, a new F-number, key on again, in blocks 3 to 5.
    void Play() {
        for (int c = 0; c < Channels; c++) {
            const int f = Scale[(step + 3 * c) % 8], block = 3 + c % 3;
            Fm(uint8_t(0x20 + c), uint8_t(block << 1 | f >> 8));
            Fm(uint8_t(0x10 + c), uint8_t(f & 0xFF));
            Fm(uint8_t(0x20 + c), uint8_t(0x10 | block << 1 | f >> 8));
        }
        step++;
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
                Play();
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
