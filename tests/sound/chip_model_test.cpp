// SPDX-License-Identifier: GPL-3.0-or-later
// The PSG and SCC decoder: what each register write makes of the logical
// channels, the envelope generator's shapes, and random register streams.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "machine/machine.h"
#include "sound/chip_model.h"

namespace {

struct Call {
    char kind;   // 'P' period, 'L' level, 'E' enable, 'W' wave
    int a, b, c;
    bool operator==(const Call&) const = default;
};

std::vector<Call>& Calls() {
    static std::vector<Call> calls;
    return calls;
}

const ChannelHooks Recording = {
    [](Machine&, int c, uint16_t p) { Calls().push_back({'P', c, p, 0}); },
    [](Machine&, int c, int level) { Calls().push_back({'L', c, level, 0}); },
    [](Machine&, int c, bool on) { Calls().push_back({'E', c, on, 0}); },
    [](Machine&, int w, int i, uint8_t v) { Calls().push_back({'W', w, i, v}); },
};

struct Model {
    std::unique_ptr<Machine> owner = std::make_unique<Machine>();
    ChipModel model;
    Model() { Calls().clear(); }
    void Psg(uint8_t reg, uint8_t value) { ModelWritePsg(*owner, model, Recording, reg, value); }
    void Scc(uint8_t reg, uint8_t value) { ModelWriteScc(*owner, model, Recording, reg, value); }
    void Step() { ModelEnvelopeStep(*owner, model, Recording); }
    // The level words channel 0 was given, from now on.
    std::vector<int> LevelsOfA(int steps) {
        Calls().clear();
        for (int i = 0; i < steps; i++) Step();
        std::vector<int> levels;
        for (const Call& call : Calls())
            if (call.kind == 'L' && call.a == 0) levels.push_back(call.b);
        return levels;
    }
};

TEST(ChipModel, RegisterWritesBecomeChannelCalls) {
    struct Case {
        bool scc;
        uint8_t reg, value;
        std::vector<Call> calls;
    };
    const std::vector<Case> cases = {
        {false, 1, 0xFF, {{'P', 0, 0xF00, 0}}},   // coarse tune keeps 4 bits
        {false, 4, 0x34, {{'P', 2, 0x34, 0}}},
        {false, 6, 0xFF, {{'P', 3, 31, 0}, {'P', 4, 31, 0}, {'P', 5, 31, 0}}},
        // Bit 3 clear enables noise A although tone A is off.
        {false, 7, 0xF7, {{'E', 0, 0, 0}, {'E', 1, 0, 0}, {'E', 2, 0, 0}, {'E', 3, 1, 0},
                          {'E', 4, 0, 0}, {'E', 5, 0, 0}}},
        {false, 9, 0xE7, {{'L', 1, 7, 0}, {'L', 4, 7, 0}}},
        {false, 14, 0x12, {}},
        {false, 13, 0x1E, {}},   // the shape alone restarts nothing
        {true, 0x21, 0x99, {{'W', 1, 1, 0x99}}},
        {true, 0x60, 0x42, {{'W', 3, 0, 0x42}, {'W', 4, 0, 0x42}}},
        {true, 0x89, 0xFA, {{'P', 10, 0xA00, 0}}},
        {true, 0x8C, 0xFF, {{'L', 8, 15, 0}}},
        {true, 0x8F, 0x01, {{'E', 6, 1, 0}, {'E', 7, 0, 0}, {'E', 8, 0, 0}, {'E', 9, 0, 0}, {'E', 10, 0, 0}}},
        {true, 0x90, 0x01, {}},
        {true, 0xFF, 0x01, {}},
    };
    for (const Case& c : cases) {
        Model t;
        if (c.scc) t.Scc(c.reg, c.value);
        else t.Psg(c.reg, c.value);
        EXPECT_EQ(Calls(), c.calls) << (c.scc ? "SCC " : "PSG ") << int(c.reg);
    }
}

TEST(ChipModel, AmplitudeBit4RestartsThatChannelsEnvelopeOnly) {
    Model t;
    t.Psg(11, 0xB0);
    t.Psg(12, 0x04);
    t.Psg(13, 0);
    t.Psg(8, 0x10);
    t.Psg(9, 0x10);
    for (int i = 0; i < 3; i++) t.Step();
    const uint32_t b = t.model.EnvPos[1];
    ASSERT_GT(t.model.EnvPos[0], 0u);
    t.Psg(13, 4);   // no restart
    EXPECT_EQ(t.model.EnvPos[0], b);
    Calls().clear();
    t.Psg(8, 0x10);   // restarts A at its first level: 1 for an attack shape
    EXPECT_EQ(t.model.EnvPos[0], 0u);
    EXPECT_EQ(t.model.EnvPos[1], b);
    EXPECT_EQ(Calls(), (std::vector<Call>{{'L', 0, 1, 0}, {'L', 3, 1, 0}}));
}

// Envelope period 1200 steps 41969 / 65536 levels per step. After five ramps
// the one-shot shapes have ended at a fixed 0, or hold envelope level 30
// (11, 13); the repeating ones still run.
TEST(ChipModel, EnvelopeShapesEndAsSpecified) {
    for (int shape = 0; shape < 16; shape++) {
        Model t;
        t.Psg(11, 0xB0);
        t.Psg(12, 0x04);
        t.Psg(13, uint8_t(shape));
        t.Psg(8, 0x10);
        const std::vector<int> levels = t.LevelsOfA(int(5 * 30 * 65536LL / 41969) + 1);
        ASSERT_GT(levels.size(), 25u) << shape;
        const bool repeats = shape == 8 || shape == 10 || shape == 12 || shape == 14;
        EXPECT_EQ(bool(t.model.EnvActive[0]), repeats) << shape;
        if (!repeats) {
            EXPECT_EQ(levels.back(), shape == 11 || shape == 13 ? -31 : 0) << shape;
        }
        for (int level : levels) {
            EXPECT_GE(level, -31);
            EXPECT_LE(level, 0);
        }
    }
}

TEST(ChipModel, FastRepeatingEnvelopeHoldsLevel24ButShape13StillRises) {
    for (int shape : {8, 10, 12, 14}) {
        Model t;
        t.Psg(11, 1);   // period 1: far above the cap
        t.Psg(13, uint8_t(shape));
        t.Psg(8, 0x10);
        EXPECT_NE(t.model.EnvExcess, 0);
        EXPECT_EQ(t.model.EnvStep, 0xF0000);
        for (int level : t.LevelsOfA(10)) EXPECT_EQ(level, -1 - 24) << shape;
    }
    Model t;
    t.Psg(11, 1);
    t.Psg(13, 13);
    t.Psg(8, 0x10);
    EXPECT_EQ(t.LevelsOfA(5), (std::vector<int>{-1 - 15, -1 - 30, -1 - 30}));
    EXPECT_EQ(t.model.EnvActive[0], 0);
}

TEST(ChipModel, EnvelopeStepNeverWaitsForAWrite) {
    Model t;
    t.Psg(11, 0xB0);
    t.Psg(12, 0x04);
    t.Psg(8, 0x10);
    t.model.ModelBusy = true;   // a write in progress
    EXPECT_TRUE(t.LevelsOfA(3).empty());
    EXPECT_EQ(t.model.EnvPos[0], 0u);
}

// Any stream of writes and steps gives only channel numbers, periods, level
// words and waveform indexes within their ranges.
TEST(ChipModel, RandomRegisterStreamsStayInRange) {
    std::mt19937 random(2024);
    Model t;
    for (int i = 0; i < 200000; i++) {
        const uint8_t value = uint8_t(random());
        switch (random() % 4) {
        case 0: t.Psg(uint8_t(random()), value); break;
        case 1: t.Scc(uint8_t(random()), value); break;
        case 2: t.Psg(uint8_t(random() % 14), value); break;
        default: t.Step(); break;
        }
        for (const Call& call : Calls()) {
            if (call.kind == 'W') {
                ASSERT_GE(call.a, 0);
                ASSERT_LT(call.a, 5);
                ASSERT_GE(call.b, 0);
                ASSERT_LT(call.b, 32);
                continue;
            }
            ASSERT_GE(call.a, 0);
            ASSERT_LT(call.a, LogicalChannels);
            if (call.kind == 'P') {
                ASSERT_LE(call.b, call.a >= 3 && call.a < 6 ? 31 : 0xFFF);
            }
            if (call.kind == 'L') {
                ASSERT_GE(call.b, -31);
                ASSERT_LE(call.b, 15);
            }
        }
        Calls().clear();
        for (uint32_t p : t.model.EnvPos) ASSERT_LE(p, 0x7FFFFFFFu);
    }
}

}  // namespace
