// The sound back-ends' cost: processor time per emulated second of each
// -sound choice with every PSG and SCC channel sounding and the envelope
// running, counting the 291 envelope ticks, a frame's worth of register
// writes 50 times a second and the rendering of the stream (the platform's
// software device included). Goal: under 2 % of one core each, the AWE32
// with reverb and chorus under 5 %.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/process_time.h"
#include "machine/machine.h"
#include "platform/headless/headless_platform.h"
#include "sound/sound.h"

namespace {

constexpr int TicksPerSecond = 291, FramesPerSecond = 50;

struct Bench {
    std::unique_ptr<Machine> owner = std::make_unique<Machine>();
    Machine& m = *owner;
    HeadlessHost host;

    Bench(int sound, int reverb, int chorus) {
        InitHeadlessHost(host);
        m.platform = &host.platform;
        m.options.verbose = 0;
        m.options.volume = 15;
        m.options.sound = sound;
        m.options.reverb = reverb;
        m.options.chorus = chorus;
        m.options.speakerchannels[0] = 7;   // an SCC channel first: the list is walked
        unsetenv("BLASTER");
        unsetenv("ULTRASND");
        SelectSoundDriver(m);
    }
    ~Bench() { ShutdownSound(m); }

    void Psg(uint8_t r, uint8_t v) { SoundPsgEntry(m, r, v); }
    void Scc(uint8_t r, uint8_t v) { SoundSccEntry(m, r, v); }

    // Three tones, three noises, the envelope on A, five SCC channels.
    void SoundEverything() {
        for (int c = 0; c < 3; c++) {
            Psg(uint8_t(2 * c), uint8_t(254 >> c));
            Psg(uint8_t(2 * c + 1), 0);
        }
        Psg(6, 16);
        Psg(7, 0x80);
        Psg(11, 0xB0);
        Psg(12, 0x04);
        Psg(13, 14);
        Psg(8, 0x10);
        Psg(9, 15);
        Psg(10, 15);
        for (int i = 0; i < 0x80; i++) Scc(uint8_t(i), uint8_t(i * 37));
        for (int k = 0; k < 5; k++) {
            Scc(uint8_t(0x8A + k), 15);
            Scc(uint8_t(0x81 + 2 * k), 0);
        }
        Scc(0x8F, 0x1F);
    }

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
    b.SoundEverything();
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
