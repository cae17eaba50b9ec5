// SPDX-License-Identifier: GPL-3.0-or-later
// The BLASTER variable: items in any order and case, unknown letters and
// garbage skipped, numbers that stop at their field's maximum.
#include <gtest/gtest.h>

#include "sound/blaster_settings.h"

namespace {

TEST(BlasterSettings, ParsesItemsAndSurvivesBadInput) {
    struct Case {
        const char* text;
        uint16_t port;
        uint8_t dma8, dma16, irq, type;
        uint16_t midi, emu;
    };
    const Case cases[] = {
        {"A220 I5 D1 H5 P330 T6", 0x220, 1, 5, 5, 6, 0x330, 0},
        {"t3 a240\td3", 0x240, 3, 0, 0, 3, 0, 0},
        {"E620 A220", 0x220, 0, 0, 0, 0, 0, 0x620},
        {"Q7 A2x0 I10", 0x2, 0, 0, 10, 0, 0, 0},   // unknown letter; garbage ends the number
        {"A I5", 0, 0, 0, 5, 0, 0, 0},              // A without digits
        {"A123456789ABCDEF T99999999999", 0xFFFF, 0, 0, 0, 0xFF, 0, 0},
        {"   ", 0, 0, 0, 0, 0, 0, 0},
        {"", 0, 0, 0, 0, 0, 0, 0},
        {"5A220 A", 0, 0, 0, 0, 0, 0, 0},           // an item must start with its letter
    };
    for (const Case& c : cases) {
        const BlasterSettings s = ParseBlaster(c.text);
        EXPECT_EQ(s.port, c.port) << c.text;
        EXPECT_EQ(s.dma8, c.dma8) << c.text;
        EXPECT_EQ(s.dma16, c.dma16) << c.text;
        EXPECT_EQ(s.irq, c.irq) << c.text;
        EXPECT_EQ(s.type, c.type) << c.text;
        EXPECT_EQ(s.midiPort, c.midi) << c.text;
        EXPECT_EQ(s.emuPort, c.emu) << c.text;
    }
    EXPECT_EQ(ParseBlaster(nullptr).port, 0);
}

}  // namespace
