// Mixing speed: processor time per emulated second of the Sound Blaster
// back-end's wavetable mixer (voices, mixer-chip gain, envelope step, 16-bit
// dithered conversion), at qualities 3 and 5, with the 11 voices the chips
// can sound at once and with all 23 voices forced audible. Goal: under 0.5 %
// of one core at quality 3.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/process_time.h"
#include "machine/machine.h"
#include "platform/headless/headless_platform.h"
#include "sound/sound.h"

namespace {

struct Bench {
    std::unique_ptr<Machine> owner = std::make_unique<Machine>();
    Machine& m = *owner;
    HeadlessHost host;

    explicit Bench(int quality) {
        InitHeadlessHost(host);
        m.platform = &host.platform;
        m.options.verbose = 0;
        m.options.soundquality = quality;
        m.options.volume = 15;
        unsetenv("BLASTER");
        SelectSoundDriver(m);
    }
    ~Bench() { ShutdownSound(m); }

    void Psg(uint8_t r, uint8_t v) { SoundPsgEntry(m, r, v); }
    void Scc(uint8_t r, uint8_t v) { SoundSccEntry(m, r, v); }

    // Three tones and three noises (with the envelope on A, or at a fixed
    // volume), five SCC channels.
    void SoundEverything(bool envelope) {
        const uint8_t periods[3] = {254, 127, 63};
        for (int c = 0; c < 3; c++) {
            Psg(uint8_t(2 * c), periods[c]);
            Psg(uint8_t(2 * c + 1), 0);
        }
        Psg(6, 16);
        Psg(7, 0x80);   // all tones and noises on
        Psg(11, 0xB0);
        Psg(12, 0x04);
        Psg(13, 14);
        Psg(8, envelope ? 0x10 : 15);
        Psg(9, 15);
        Psg(10, 15);
        for (int i = 0; i < 0x80; i++) Scc(uint8_t(i), uint8_t(i * 37));
        for (int k = 0; k < 5; k++) {
            Scc(uint8_t(0x80 + 2 * k), uint8_t(100 + 40 * k));
            Scc(uint8_t(0x81 + 2 * k), 0);
            Scc(uint8_t(0x8A + k), 15);
        }
        Scc(0x8F, 0x1F);
    }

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
