// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/sample_bank.h"

#include <array>

namespace {

constexpr int RecordingRate = 44100;
constexpr int ToneAmplitude = 32000;
constexpr int NoiseAmplitude = 25000;
constexpr int NoiseClock = 12429;   // the PSG noise period 9 that was recorded

// Fades the attack in, so that the part before the loop starts from silence.
constexpr int Attack(int value, int i, int loopStart) {
    return i < loopStart ? value * (i + 1) / loopStart : value;
}

template <int Length, int LoopStart, int LoopEnd>
constexpr std::array<int16_t, Length> SquareWave() {
    std::array<int16_t, Length> wave{};
    constexpr int period = LoopEnd - LoopStart;
    for (int i = 0; i < Length; i++) {
        const int phase = ((i - LoopStart) % period + period) % period;
        const int value = phase < (period + 1) / 2 ? ToneAmplitude : -ToneAmplitude;
        wave[i] = int16_t(Attack(value, i, LoopStart));
    }
    return wave;
}

// The PSG's noise: a 17-bit shift register with taps at bits 0 and 3, stepped
// NoiseClock times a second and held between steps. After the loop, the loop's
// start repeats, so an interpolating player reads on seamlessly.
template <int Length, int LoopStart, int LoopEnd>
constexpr std::array<int16_t, Length> PsgNoise() {
    std::array<int16_t, Length> wave{};
    uint32_t shift = 1;
    int clock = 0;
    for (int i = 0; i < LoopEnd; i++) {
        for (clock += NoiseClock; clock >= RecordingRate; clock -= RecordingRate)
            shift = (shift >> 1) | (((shift ^ (shift >> 3)) & 1) << 16);
        const int value = (shift & 1) ? NoiseAmplitude : -NoiseAmplitude;
        wave[i] = int16_t(Attack(value, i, LoopStart));
    }
    for (int i = LoopEnd; i < Length; i++) wave[i] = wave[LoopStart + i - LoopEnd];
    return wave;
}

constexpr auto Square110 = SquareWave<871, 432, 834>();
constexpr auto Square220 = SquareWave<437, 214, 414>();
constexpr auto Square440 = SquareWave<228, 113, 213>();
constexpr auto Square880 = SquareWave<119, 58, 108>();
constexpr auto Square1760 = SquareWave<70, 28, 53>();
constexpr auto Noise = PsgNoise<27395, 128, 27267>();

}  // namespace

const RecordedSample SampleBank[SampleBankSize] = {
    {Square110.data(), 871, 432, 834, 110},     {Square220.data(), 437, 214, 414, 220},
    {Square440.data(), 228, 113, 213, 440},     {Square880.data(), 119, 58, 108, 880},
    {Square1760.data(), 70, 28, 53, 1760},      {Noise.data(), 27395, 128, 27267, NoiseClock},
};
