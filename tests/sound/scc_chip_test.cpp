// SPDX-License-Identifier: GPL-3.0-or-later
// The SCC as the chip makes its sound: each channel steps through its 32-byte
// wave every P + 1 clocks at a linear volume, a chip sample is the mean of
// its 8 clocks, channels 4 and 5 share a wave, 90h-9Fh mirror 80h-8Fh, and
// the deformation register's bit 5 restarts a wave when its period is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "sound/scc_chip.h"

namespace {

// Channel c playing wave bytes 0, 1, ..., 31 (a ramp) at period p, volume v.
SccChip Ramp(int c, uint16_t p, uint8_t v) {
    SccChip scc;
    SccReset(scc);
    for (int i = 0; i < 32; i++) SccWrite(scc, uint8_t(32 * std::min(c, 3) + i), uint8_t(i));
    SccWrite(scc, uint8_t(0x80 + 2 * c), uint8_t(p & 0xFF));
    SccWrite(scc, uint8_t(0x81 + 2 * c), uint8_t(p >> 8));
    SccWrite(scc, uint8_t(0x8A + c), v);
    SccWrite(scc, 0x8F, uint8_t(1 << c));
    return scc;
}

std::vector<float> Make(SccChip& scc, int n) {
    std::vector<float> out(static_cast<size_t>(n));
    SccGenerate(scc, out.data(), n);
    return out;
}

}  // namespace

// Over one period of the wave (32 x (P + 1) clocks, 4 x (P + 1) chip
// samples) the output adds up to the volume times the wave's sum times
// (P + 1) / 8 whatever P: a step that falls inside a sample counts there
// for its clocks.
TEST(SccChip, EachSampleIsTheMeanOfItsEightClocks) {
    for (uint16_t p : {0, 4, 11, 16, 63, 509, 4095}) {
        SccChip scc = Ramp(0, p, 10);
        const std::vector<float> out = Make(scc, 4 * (p + 1));
        const double sum = std::accumulate(out.begin(), out.end(), 0.0);
        EXPECT_DOUBLE_EQ(sum, 10.0 * (31 * 32 / 2) * (p + 1) / 8) << "period " << p;
    }
    // Period 11 (12 clocks a step): the second sample holds 4 clocks of step
    // 0 and 4 of step 1, the third 8 of step 1.
    SccChip scc = Ramp(0, 11, 15);
    const std::vector<float> out = Make(scc, 3);
    EXPECT_FLOAT_EQ(out[0], 0);
    EXPECT_FLOAT_EQ(out[1], 15 * 0.5f);
    EXPECT_FLOAT_EQ(out[2], 15 * 1.0f);
}

TEST(SccChip, RegisterMapAndTheChannelsThatShareAWave) {
    struct Case {
        const char* what;
        int channel;
        uint8_t periodRegister;   // the low byte of the channel's period
    };
    const Case cases[] = {{"channel 4", 3, 0x86}, {"channel 5 on the fourth wave", 4, 0x88},
                          {"channel 1 through the mirror", 0, 0x90}};
    for (const Case& c : cases) {
        SccChip scc = Ramp(c.channel, 0, 15);
        SccWrite(scc, c.periodRegister, 31);   // 32 clocks a step: four samples each
        const std::vector<float> out = Make(scc, 128);
        for (int i = 0; i < 128; i++) EXPECT_FLOAT_EQ(out[size_t(i)], 15.0f * float(i / 4)) << c.what << " sample " << i;
    }
    SccChip scc = Ramp(0, 31, 15);
    SccWrite(scc, 0xA0, 0xFF);   // A0h-DFh: nothing
    SccWrite(scc, 0x8F, 0);
    for (float v : Make(scc, 16)) EXPECT_EQ(v, 0) << "channels off";
}

TEST(SccChip, DeformationBit5RestartsTheWaveOnAPeriodWrite) {
    for (bool restart : {false, true}) {
        SccChip scc = Ramp(0, 31, 1);
        if (restart) SccWrite(scc, 0xE0, 0x20);
        Make(scc, 50);
        SccWrite(scc, 0x80, 31);
        const float first = Make(scc, 1)[0];
        EXPECT_EQ(first, restart ? 0.0f : 12.0f) << (restart ? "restarted" : "running on");
    }
}

// Against the chip stepped clock by clock: random waves, periods (short and
// long), volumes and enables, written again between stretches.
TEST(SccChip, MakingMatchesTheChipSteppedClockByClock) {
    std::srand(5);
    SccChip scc;
    SccReset(scc);
    uint32_t count[5] = {}, step[5] = {};
    std::vector<float> out(3000);
    int mismatches = 0;
    for (int stretch = 0; stretch < 200; stretch++) {
        for (int w = 0; w < 8; w++) {
            const uint8_t reg = uint8_t(std::rand() % 0x90), value = uint8_t(std::rand());
            SccWrite(scc, reg, reg >= 0x80 && reg < 0x8A && !(reg & 1) && std::rand() % 2 ? value % 12 : value);
        }
        for (int c = 0; c < 5; c++) {
            count[c] = scc.count[c];
            step[c] = scc.step[c];
        }
        const int n = 1 + std::rand() % 3000;
        SccGenerate(scc, out.data(), n);
        for (int i = 0; i < n; i++) {
            int sum = 0;
            for (int clock = 0; clock < 8; clock++)
                for (int c = 0; c < 5; c++) {
                    if ((scc.enabled >> c & 1) && scc.volume[c]) sum += scc.waves[std::min(c, 3)][step[c]] * scc.volume[c];
                    if (++count[c] == uint32_t(scc.period[c]) + 1) {
                        count[c] = 0;
                        step[c] = (step[c] + 1) & 31;
                    }
                }
            mismatches += std::fabs(out[size_t(i)] - float(sum) / 8) > 1e-3f;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(SccChip, SkippingLeavesTheStateThatMakingLeaves) {
    SccChip made = Ramp(0, 17, 15);
    SccWrite(made, 0x82, 5);
    SccWrite(made, 0x8B, 9);
    SccWrite(made, 0x86, 200);
    SccWrite(made, 0x87, 0x0F);
    SccWrite(made, 0x8F, 0x0B);
    SccChip skipped = made;
    std::vector<float> out(3000);
    for (int n : {1, 7, 2999, 30}) {
        SccGenerate(made, out.data(), n);
        SccSkip(skipped, uint64_t(n));
    }
    for (int c = 0; c < SccChannelCount; c++) {
        EXPECT_EQ(made.count[c], skipped.count[c]) << "channel " << c;
        EXPECT_EQ(made.step[c], skipped.step[c]) << "channel " << c;
    }
}
