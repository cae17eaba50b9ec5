// The PSG as the chip makes its sound: tone and noise counters, the 17-bit
// noise register, the envelope's shapes in 32 or 16 steps, the mixer that
// leaves a channel's amplitude on the output, and the state that skipping
// samples leaves, which must be the state that making them leaves.
#include <gtest/gtest.h>

#include <algorithm>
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

// Whatever the registers, skipping n samples leaves the state that making
// them leaves, over long and short stretches.
TEST(PsgChip, SkippingLeavesTheStateThatMakingLeaves) {
    struct Case {
        const char* what;
        PsgType type;
        std::initializer_list<Write> writes;
    };
    const Case cases[] = {
        {"tones and noise", PsgType::Ym2149, {{0, 3}, {2, 200}, {3, 1}, {4, 0}, {6, 0}, {7, 0x80}}},
        {"slow noise", PsgType::Ym2149, {{6, 31}, {7, 0xB7}, {8, 15}}},
        {"repeating envelope", PsgType::Ym2149, {{11, 7}, {13, 10}, {8, 0x10}}},
        {"holding envelope", PsgType::Ym2149, {{11, 2}, {13, 11}, {8, 0x10}}},
        {"one-shot envelope", PsgType::Ay8910, {{11, 5}, {13, 4}, {9, 0x10}}},
        {"alternating, 16 steps", PsgType::Ay8910, {{11, 1}, {12, 1}, {13, 14}, {10, 0x10}}},
    };
    for (const Case& c : cases) {
        PsgChip made = Chip(c.type, c.writes), skipped = made;
        std::vector<float> out(5000);
        for (int n : {1, 7, 100, 4999, 3, 2500}) {
            PsgGenerate(made, out.data(), n);
            PsgSkip(skipped, uint64_t(n));
        }
        ExpectSameState(made, skipped, c.what);
        // Far ahead, where making would take too long: the noise register and
        // the counters agree with many shorter skips.
        PsgChip far = made, steps = made;
        PsgSkip(far, 10000000019ull);
        for (int i = 0; i < 10; i++) PsgSkip(steps, 1000000001ull);
        PsgSkip(steps, 9);
        ExpectSameState(far, steps, std::string(c.what) + ", far");
    }
}
