// SPDX-License-Identifier: GPL-3.0-or-later
// A machine with the headless host's sound devices and the sound side
// started from the given options, for the sound benchmarks; every PSG and SCC
// channel made to sound, and the FM-PAC's nine channels playing a scale.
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
    // BLASTER or ULTRASND variable. listening: the host takes the sound (the
    // stream is converted to its 16 or 8 bits only then).
    template <typename SetOptions>
    explicit SoundBench(SetOptions setOptions, bool listening = true) {
        InitHeadlessHost(host);
        host.keepAudio = listening;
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
    void Fm(uint8_t r, uint8_t v) { SoundFmEntry(m, r, v); }

    // The FM-PAC: instruments 1-9 on the nine channels.
    void FmInstruments() {
        for (int c = 0; c < 9; c++) Fm(uint8_t(0x30 + c), uint8_t((c + 1) << 4 | 2));
    }
    // Each channel: key off, the next note of a C major scale, key on again,
    // in blocks 3 to 5, as music would every quarter second.
    void FmNotes() {
        static constexpr int Scale[8] = {172, 193, 217, 230, 258, 290, 325, 345};
        for (int c = 0; c < 9; c++) {
            const int f = Scale[(fmStep + 3 * c) % 8], block = 3 + c % 3;
            Fm(uint8_t(0x20 + c), uint8_t(block << 1 | f >> 8));
            Fm(uint8_t(0x10 + c), uint8_t(f & 0xFF));
            Fm(uint8_t(0x20 + c), uint8_t(0x10 | block << 1 | f >> 8));
        }
        fmStep++;
    }
    int fmStep = 0;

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
