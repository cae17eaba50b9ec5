// SPDX-License-Identifier: GPL-3.0-or-later
// The software wavetable mixer: looping sampled voices, each played at its own
// rate, summed into a block of 32-bit accumulators. Integer only: one
// multiply-add per voice and output sample (two more when interpolating).
#pragma once
#include <cstdint>

constexpr int WaveVoices = 32;

struct WaveVoice {
    const int16_t* sample = nullptr;   // the loop's first sample
    uint32_t loopLength = 0;
    uint32_t position = 0;             // within the loop
    uint32_t fraction = 0;             // 16 bits
    uint32_t stepInteger = 0;
    uint32_t stepFraction = 0;         // 16 bits
    int32_t volume = 0;                // 0..255
    bool active = false;
    // The writer sets rate; the mixer derives the step from it, so that a
    // block never sees a half-written step.
    int32_t rate = 0;                  // source samples per second
    int32_t cachedRate = 0;
};

// Recomputes the step of every voice whose rate changed.
void UpdateVoiceSteps(WaveVoice* voices, int count, int outputRate);
// Clears acc and mixes n samples of the active voices into it.
void MixVoices(WaveVoice* voices, int count, int32_t* acc, int n, bool interpolate);
// Moves the active voices on by n samples, as mixing them would, unheard.
void SkipVoices(WaveVoice* voices, int count, int n);
