// SPDX-License-Identifier: GPL-3.0-or-later
// The PSG as the chip makes its sound: tone and noise counters, the 17-bit
// noise register, the envelope's shapes in 32 or 16 steps, the mixer that
// leaves a channel's amplitude on the output; the samples made run by run
// against the chip stepped sample by sample, and skipping far ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "sound/psg_chip.h"

namespace {

struct Write {
    int reg;
    uint8_t value;
};

PsgChip Chip(PsgType type, std::initializer_list<Write> writes) {
    PsgChip psg;
    PsgReset(psg, type);
    for (const Write& w : writes) PsgWrite(psg, w.reg, w.value);
    return psg;
}

std::vector<float> Make(PsgChip& psg, int n) {
    std::vector<float> out(static_cast<size_t>(n));
    PsgGenerate(psg, out.data(), n);
    return out;
}

void ExpectSameState(const PsgChip& a, const PsgChip& b, const std::string& what) {
    for (int c = 0; c < 3; c++) {
        EXPECT_EQ(a.toneCount[c], b.toneCount[c]) << what << " tone " << c;
        EXPECT_EQ(a.toneOut[c], b.toneOut[c]) << what << " tone " << c;
    }
    EXPECT_EQ(a.noisePhase, b.noisePhase) << what;
    EXPECT_EQ(a.noiseCount, b.noiseCount) << what;
    EXPECT_EQ(a.noise, b.noise) << what;
    EXPECT_EQ(a.envCount, b.envCount) << what;
    EXPECT_EQ(a.envStep, b.envStep) << what;
    EXPECT_EQ(a.envAttack, b.envAttack) << what;
    EXPECT_EQ(a.envHolding, b.envHolding) << what;
}

// The envelope's level on the 32-level scale, read through channel A alone
// at its envelope amplitude with tone and noise off.
int EnvelopeLevelNow(PsgChip psg) {
    float out;
    PsgGenerate(psg, &out, 1);
    for (int level = 0; level < 32; level++)
        if (out == PsgLevelAmplitude(level)) return level;
    return -1;
}

}  // namespace

TEST(PsgChip, ToneOfPeriodTpTogglesEveryTpSamples) {
    for (uint8_t period : {1, 2, 5, 254}) {
        PsgChip psg = Chip(PsgType::Ym2149, {{0, period}, {7, 0xBE}, {8, 15}});
        const std::vector<float> out = Make(psg, 20 * period + 1);
        int toggles = 0, last = 0;
        for (size_t i = 1; i < out.size(); i++) {
            if (out[i] == out[i - 1]) continue;
            if (toggles) {
                EXPECT_EQ(int(i) - last, period) << "period " << int(period);
            }
            toggles++;
            last = int(i);
        }
        EXPECT_EQ(toggles, 20) << "period " << int(period);
    }
}

// Tone and noise off: the amplitude itself is the output, changed by each
// write (how samples play); with the tone on, it swings between 0 and it.
TEST(PsgChip, ChannelWithToneAndNoiseOffPutsItsAmplitudeOnTheOutput) {
    PsgChip psg = Chip(PsgType::Ym2149, {{7, 0xBF}});
    for (uint8_t amplitude : {15, 7, 0, 12}) {
        PsgWrite(psg, 8, amplitude);
        for (float v : Make(psg, 50)) EXPECT_EQ(v, PsgFixedAmplitude(amplitude));
    }
    PsgWrite(psg, 7, 0xBE);
    const std::vector<float> out = Make(psg, 2000);
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), 0.0f);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), PsgFixedAmplitude(12));
}

// The 17-bit register shifts through every non-zero state before it repeats,
// once every 2 x NP samples; the output is its low bit.
TEST(PsgChip, NoiseRegisterRepeatsAfter131071Shifts) {
    PsgChip psg = Chip(PsgType::Ym2149, {{6, 3}, {7, 0xB7}, {8, 15}});
    const uint32_t start = psg.noise;
    int shifts = 0, ones = 0;
    std::vector<float> out(6);
    do {
        PsgGenerate(psg, out.data(), 6);
        ones += out[5] > 0;
        shifts++;
    } while (psg.noise != start && shifts < 200000);
    EXPECT_EQ(shifts, 131071);
    EXPECT_EQ(ones, 65536);
}

// Each shape over three ramps of the envelope, step by step: falling (F),
// rising (R), or holding the top (H) or silence (0).
TEST(PsgChip, EnvelopeShapesInThirtyTwoOrSixteenSteps) {
    const char* curves[16] = {"F00", "F00", "F00", "F00", "R00", "R00", "R00", "R00",
                              "FFF", "F00", "FRF", "FHH", "RRR", "RHH", "RFR", "R00"};
    for (PsgType type : {PsgType::Ym2149, PsgType::Ay8910}) {
        const int steps = type == PsgType::Ym2149 ? 32 : 16;
        for (uint8_t shape = 0; shape < 16; shape++) {
            PsgChip psg = Chip(type, {{7, 0xBF}, {11, 3}, {13, shape}, {8, 0x10}});
            std::string seen;
            std::vector<int> levels;
            for (int s = 0; s < 3 * steps; s++) {
                levels.push_back(EnvelopeLevelNow(psg));
                PsgSkip(psg, type == PsgType::Ym2149 ? 3 : 6);
            }
            for (int ramp = 0; ramp < 3; ramp++) {
                const int first = levels[size_t(ramp * steps)], last = levels[size_t(ramp * steps + steps - 1)];
                char c = '?';
                if (first == 0 && last == 31) c = 'R';
                else if (first == 31 && last == 0) c = 'F';
                else if (first == 31 && last == 31) c = 'H';
                else if (first == 0 && last == 0) c = '0';
                seen += c;
                // Every step of a ramp is one level of the chip's scale: 1.5 dB
                // on the YM2149, 3 dB (two levels) on the AY-3-8910, whose
                // lowest step is silence.
                for (int s = 1; s < steps && (c == 'R' || c == 'F'); s++) {
                    const int a = levels[size_t(ramp * steps + s - 1)], b = levels[size_t(ramp * steps + s)];
                    if (a && b) {
                        EXPECT_EQ(std::abs(b - a), 32 / steps) << "shape " << int(shape) << " step " << s;
                    }
                }
            }
            EXPECT_EQ(seen, curves[shape]) << "shape " << int(shape) << (steps == 16 ? " (AY-3-8910)" : "");
        }
    }
}

// Writing the shape starts the envelope again; writing the amplitude does not.
TEST(PsgChip, OnlyTheShapeRegisterRestartsTheEnvelope) {
    PsgChip psg = Chip(PsgType::Ym2149, {{7, 0xBF}, {11, 2}, {13, 12}, {8, 0x10}});
    PsgSkip(psg, 40);
    EXPECT_EQ(EnvelopeLevelNow(psg), 20);
    PsgWrite(psg, 8, 0x10);
    EXPECT_EQ(EnvelopeLevelNow(psg), 20);
    PsgWrite(psg, 13, 12);
    EXPECT_EQ(EnvelopeLevelNow(psg), 0);
}

// The chip stepped one sample at a time, written plainly from its data sheet:
// each sample the tone counters count (a tone toggles on reaching its
// period), the noise counts on every other sample (the 17-bit register
// shifts on reaching its period, bit 0 XOR bit 3 coming in at bit 16), the
// envelope steps on reaching its period; then the channels are mixed.
struct SteppedPsg {
    PsgType type;
    uint8_t regs[14] = {};
    uint32_t tone[3] = {}, out[3] = {}, phase = 0, noiseCount = 0, noise = 1, envCount = 0, step = 0;
    bool attack = false, holding = true;

    void Write(int reg, uint8_t value) {
        regs[reg] = value;
        if (reg != 13) return;
        envCount = step = 0;
        attack = value & 4;
        holding = false;
    }
    static uint32_t AtLeastOne(uint32_t v) { return v ? v : 1; }
    float Level(int d) const { return d ? float(std::pow(2.0, (d - 31) / 4.0)) : 0.0f; }
    float Step() {
        const int steps = type == PsgType::Ym2149 ? 32 : 16;
        for (int c = 0; c < 3; c++)
            if (++tone[c] >= AtLeastOne(regs[2 * c] | (regs[2 * c + 1] & 15) << 8)) {
                tone[c] = 0;
                out[c] ^= 1;
            }
        phase ^= 1;
        if (!phase && ++noiseCount >= AtLeastOne(regs[6] & 31)) {
            noiseCount = 0;
            noise = noise >> 1 | ((noise ^ noise >> 3) & 1) << 16;
        }
        const uint32_t envPeriod = AtLeastOne(regs[11] | regs[12] << 8) * (steps == 16 ? 2 : 1);
        if (!holding && ++envCount >= envPeriod) {
            envCount = 0;
            if (++step == uint32_t(steps)) {
                const uint8_t shape = regs[13];
                if (!(shape & 8) || (shape & 1)) {
                    holding = true;
                    step = uint32_t(steps - 1);
                    attack = (shape & 8) && (attack != bool(shape & 2));
                } else {
                    step = 0;
                    if (shape & 2) attack = !attack;
                }
            }
        }
        const int v = attack ? int(step) : steps - 1 - int(step);
        const int envelope = steps == 32 ? v : v ? 2 * v + 1 : 0;
        float sum = 0;
        for (int c = 0; c < 3; c++) {
            const uint8_t a = regs[8 + c];
            const float amplitude = (a & 16) ? Level(envelope) : (a & 15) ? Level(2 * (a & 15) + 1) : 0.0f;
            if ((out[c] | (regs[7] >> c & 1)) & ((noise & 1) | (regs[7] >> (c + 3) & 1))) sum += amplitude;
        }
        return sum;
    }
};

// Made run by run, the samples are the chip's sample by sample, whatever the
// registers (random settings, written again between stretches of random
// length), on both chips.
TEST(PsgChip, MakingMatchesTheChipSteppedSampleBySample) {
    constexpr uint8_t Masks[14] = {0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF, 0x1F, 0x1F, 0x1F, 0xFF, 0x00, 0x0F};
    std::srand(23);
    for (PsgType type : {PsgType::Ym2149, PsgType::Ay8910}) {
        PsgChip psg;
        PsgReset(psg, type);
        SteppedPsg stepped{type};
        std::vector<float> out(4000);
        int mismatches = 0;
        for (int stretch = 0; stretch < 300; stretch++) {
            for (int w = 0; w < 3; w++) {
                const int reg = std::rand() % 14;
                uint8_t value = uint8_t(std::rand() & Masks[reg]);
                if (reg == 0 || reg == 2 || reg == 4) value = uint8_t(value % 40);   // tones that toggle often
                if (reg == 11) value = uint8_t(value % 20);
                PsgWrite(psg, reg, value);
                stepped.Write(reg, value);
            }
            const int n = 1 + std::rand() % 4000;
            PsgGenerate(psg, out.data(), n);
            for (int i = 0; i < n; i++) mismatches += out[size_t(i)] != stepped.Step();
        }
        EXPECT_EQ(mismatches, 0) << (type == PsgType::Ym2149 ? "YM2149" : "AY-3-8910");
    }
}

// Skipping far ahead, where making would take too long, agrees with many
// shorter skips: the noise register's jump and the counters' arithmetic.
TEST(PsgChip, SkippingFarAheadAgreesWithShorterSkips) {
    struct Case {
        const char* what;
        PsgType type;
        std::initializer_list<Write> writes;
    };
    const Case cases[] = {
        {"tones and noise", PsgType::Ym2149, {{0, 3}, {2, 200}, {3, 1}, {4, 0}, {6, 0}, {7, 0x80}}},
        {"slow noise", PsgType::Ym2149, {{6, 31}, {7, 0xB7}, {8, 15}}},
        {"repeating envelope", PsgType::Ym2149, {{11, 7}, {13, 10}, {8, 0x10}}},
        {"alternating, 16 steps", PsgType::Ay8910, {{11, 1}, {12, 1}, {13, 14}, {10, 0x10}}},
    };
    for (const Case& c : cases) {
        PsgChip far = Chip(c.type, c.writes), steps = far;
        PsgSkip(far, 10000000019ull);
        for (int i = 0; i < 10; i++) PsgSkip(steps, 1000000001ull);
        PsgSkip(steps, 9);
        ExpectSameState(far, steps, c.what);
    }
}
