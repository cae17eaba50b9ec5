// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/scc_chip.h"

#include <algorithm>

namespace {

constexpr uint8_t FirstPeriod = 0x80, FirstVolume = 0x8A, Enables = 0x8F, MirrorEnd = 0xA0,
                  FirstDeformation = 0xE0;
constexpr uint8_t RestartOnPeriod = 0x20;
constexpr int Clocks = int(SccSampleDivider);

const int8_t* WaveOf(const SccChip& scc, int c) {
    return scc.waves[std::min(c, 3)];
}

uint32_t StepLength(const SccChip& scc, int c) {
    return uint32_t(scc.period[c]) + 1;
}

void WritePeriod(SccChip& scc, int c, bool high, uint8_t value) {
    uint16_t& p = scc.period[c];
    p = high ? uint16_t((p & 0x0FF) | (value & 0x0F) << 8) : uint16_t((p & 0xF00) | value);
    if (scc.deformation & RestartOnPeriod) {
        scc.count[c] = 0;
        scc.step[c] = 0;
    }
    if (scc.count[c] >= StepLength(scc, c)) scc.count[c] = uint16_t(StepLength(scc, c) - 1);
}

void SkipChannel(SccChip& scc, int c, uint64_t n) {
    const uint64_t clocks = scc.count[c] + n * Clocks;
    const uint32_t length = StepLength(scc, c);
    scc.count[c] = uint16_t(clocks % length);
    scc.step[c] = uint8_t((scc.step[c] + clocks / length) & 31);
}

// Each sample is the mean over its 8 clocks of the steps they fall on. Runs
// of samples that lie within one step are filled at once.
void AddChannel(SccChip& scc, int c, float* out, int n) {
    const int8_t* wave = WaveOf(scc, c);
    const int length = int(StepLength(scc, c));
    const float volume = float(scc.volume[c]), scale = volume / Clocks;
    int count = scc.count[c], step = scc.step[c];
    for (int i = 0; i < n;) {
        const int whole = std::min((length - count) / Clocks, n - i);
        if (whole > 0) {
            const float v = wave[step] * volume;
            for (int j = i; j < i + whole; j++) out[j] += v;
            count += whole * Clocks;
            if (count == length) {
                count = 0;
                step = (step + 1) & 31;
            }
            i += whole;
            continue;
        }
        int left = Clocks, sum = 0;
        while (left >= length - count) {
            sum += wave[step] * (length - count);
            left -= length - count;
            count = 0;
            step = (step + 1) & 31;
        }
        sum += wave[step] * left;
        count += left;
        out[i++] += float(sum) * scale;
    }
    scc.count[c] = uint16_t(count);
    scc.step[c] = uint8_t(step);
}

}  // namespace

void SccReset(SccChip& scc) {
    scc = SccChip{};
}

void SccWrite(SccChip& scc, uint8_t reg, uint8_t value) {
    if (reg < FirstPeriod) {
        scc.waves[reg >> 5][reg & 31] = int8_t(value);
        return;
    }
    if (reg >= FirstDeformation) {
        scc.deformation = value;
        return;
    }
    if (reg >= MirrorEnd) return;
    const uint8_t r = uint8_t(FirstPeriod | (reg & 0x0F));
    if (r < FirstVolume) WritePeriod(scc, (r - FirstPeriod) >> 1, r & 1, value);
    else if (r < Enables) scc.volume[r - FirstVolume] = value & 0x0F;
    else scc.enabled = value & 0x1F;
}

void SccGenerate(SccChip& scc, float* out, int n) {
    std::fill(out, out + n, 0.0f);
    for (int c = 0; c < SccChannelCount; c++) {
        if ((scc.enabled >> c & 1) && scc.volume[c]) AddChannel(scc, c, out, n);
        else SkipChannel(scc, c, uint64_t(n));
    }
}

void SccSkip(SccChip& scc, uint64_t n) {
    for (int c = 0; c < SccChannelCount; c++) SkipChannel(scc, c, n);
}
