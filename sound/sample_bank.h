// SPDX-License-Identifier: GPL-3.0-or-later
// The six recorded waveforms that the wavetable back-ends play: five square
// waves an octave apart and one of PSG noise, 16-bit signed mono at 44100 Hz,
// each an attack part followed by a loop. They are generated at compile time
// into read-only data: one period of a square wave per tone loop, and the
// PSG's noise generator (a fixed-seed 17-bit shift register) for the noise.
#pragma once
#include <cstdint>

struct RecordedSample {
    const int16_t* data;
    int length;
    int loopStart;   // inclusive
    int loopEnd;     // exclusive; the samples after it continue the loop
    int basePitch;   // Hz the loop stands for when played at 44100 samples/s
};

constexpr int SampleBankSize = 6;
constexpr int NoiseSample = 5;
extern const RecordedSample SampleBank[SampleBankSize];
