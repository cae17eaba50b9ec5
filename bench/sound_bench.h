// A machine with the headless host's sound devices and the sound side
// started from the given options, for the sound benchmarks; and every PSG
// and SCC channel made to sound.
#pragma once
#include <cstdlib>
#include <memory>

#include "machine/machine.h"
#include "platform/headless/headless_platform.h"
#include "sound/sound.h"

struct SoundBench {
    std::unique_ptr<Machine> owner = std::make_unique<Machine>();
    Machine& m = *owner;
    HeadlessHost host;

    // setOptions fills m.options (verbose 0 and volume 15 are preset); no
    // BLASTER or ULTRASND variable.
    template <typename SetOptions>
    explicit SoundBench(SetOptions setOptions) {
        InitHeadlessHost(host);
        m.platform = &host.platform;
        m.options.verbose = 0;
        m.options.volume = 15;
        setOptions(m.options);
        unsetenv("BLASTER");
        unsetenv("ULTRASND");
        SelectSoundDriver(m);
    }
    ~SoundBench() { ShutdownSound(m); }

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
};
