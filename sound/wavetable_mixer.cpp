// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/wavetable_mixer.h"

namespace {

constexpr uint32_t FractionMask = 0xFFFF;

// A step of a loop length or more would leave the loop after one subtraction,
// so the position is folded back whole.
uint32_t Wrap(uint32_t position, uint32_t loopLength) {
    if (position < loopLength) return position;
    position -= loopLength;
    return position < loopLength ? position : position % loopLength;
}

// A silent voice is not heard but advances as if it had been.
void AdvanceSilent(WaveVoice& v, int n) {
    const uint64_t fraction = v.fraction + uint64_t(n) * v.stepFraction;
    const uint64_t position = v.position + uint64_t(n) * v.stepInteger + (fraction >> 16);
    v.fraction = uint32_t(fraction & FractionMask);
    v.position = uint32_t(position % v.loopLength);
}

void Advance(uint32_t& position, uint32_t& fraction, const WaveVoice& v) {
    position += v.stepInteger;
    fraction += v.stepFraction;
    position += fraction >> 16;
    fraction &= FractionMask;
    position = Wrap(position, v.loopLength);
}

void MixPlain(WaveVoice& v, int32_t* acc, int n) {
    uint32_t position = v.position, fraction = v.fraction;
    const int32_t volume = v.volume;
    for (int j = 0; j < n; j++) {
        acc[j] += v.sample[position] * volume;
        Advance(position, fraction, v);
    }
    v.position = position;
    v.fraction = fraction;
}

// Linear interpolation between the sample and the one after it; the sample
// banks keep one more sample after every loop for this.
void MixInterpolated(WaveVoice& v, int32_t* acc, int n) {
    uint32_t position = v.position, fraction = v.fraction;
    const int32_t volume = v.volume;
    for (int j = 0; j < n; j++) {
        const int64_t a = v.sample[position], b = v.sample[position + 1];
        const int32_t s = int32_t(((a * (65536 - fraction)) >> 16) + ((b * fraction) >> 16));
        acc[j] += s * volume;
        Advance(position, fraction, v);
    }
    v.position = position;
    v.fraction = fraction;
}

}  // namespace

void UpdateVoiceSteps(WaveVoice* voices, int count, int outputRate) {
    if (outputRate <= 0) return;
    const uint32_t out = uint32_t(outputRate);
    for (int i = 0; i < count; i++) {
        WaveVoice& v = voices[i];
        if (v.rate == v.cachedRate) continue;
        const uint32_t rate = v.rate > 0 ? uint32_t(v.rate) : 0;
        v.stepInteger = rate / out;
        v.stepFraction = uint32_t((uint64_t(rate % out) * 65536) / out);
        v.cachedRate = v.rate;
    }
}

void SkipVoices(WaveVoice* voices, int count, int n) {
    for (int i = 0; i < count; i++) {
        WaveVoice& v = voices[i];
        if (v.active && v.sample && v.loopLength != 0) AdvanceSilent(v, n);
    }
}

void MixVoices(WaveVoice* voices, int count, int32_t* acc, int n, bool interpolate) {
    for (int j = 0; j < n; j++) acc[j] = 0;
    for (int i = 0; i < count; i++) {
        WaveVoice& v = voices[i];
        if (!v.active || !v.sample || v.loopLength == 0) continue;
        if (v.volume == 0) AdvanceSilent(v, n);
        else if (interpolate) MixInterpolated(v, acc, n);
        else MixPlain(v, acc, n);
    }
}
