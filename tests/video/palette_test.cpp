// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "render_fixture.h"

namespace {

std::unique_ptr<Machine> MakePaletteMachine() {
    auto m = MakeRenderMachine();
    SetScreenMode(*m, 1);
    return m;
}

// Palette entry 15 takes a new grey level: a palette change.
void ChangePalette(Machine& m, int level) {
    WriteReg(m, 16, 15);
    VdpWritePalette(m, uint8_t((level << 4) | level));
    VdpWritePalette(m, uint8_t(level));
}

int BanksInUse(const Machine& m) {
    int n = 0;
    for (int state : m.screen.BankState) n += state != 0;
    return n;
}

TEST(Palette, OneChangePerFrameCyclesThroughAtMostThreeBanks) {
    auto m = MakePaletteMachine();
    for (int frame = 0; frame < 20; frame++) {
        ChangePalette(*m, frame & 7);
        m->vdp.FrameFlag = true;
        RefreshScreen(*m, 0, 191);   // presents the frame
        EXPECT_GE(m->screen.ColourIndex[0], BankBase) << frame;
        EXPECT_LE(BanksInUse(*m), 3) << frame;
    }
}

TEST(Palette, NineChangesInOneFrameFallBackToSingleColours) {
    auto m = MakePaletteMachine();
    m->vdp.FrameFlag = false;
    for (int band = 0; band < 9; band++) {
        ChangePalette(*m, band % 7 + 1);
        RefreshScreen(*m, band * 20, band * 20 + 19);
        if (band < 8) {
            EXPECT_EQ(m->screen.ColourIndex[0], BankBase + 16 * band);
            EXPECT_EQ(m->screen.ColourIndex[15], BankBase + 16 * band + 15);
        } else {
            for (int c = 0; c < 16; c++) {
                EXPECT_GE(m->screen.ColourIndex[c], 1);
                EXPECT_LT(m->screen.ColourIndex[c], 128);
            }
        }
    }
    // Colours 0 and 1 are both black: one shared entry with two references
    // (colour 0 shows the backdrop, which is colour 0 itself here).
    EXPECT_EQ(m->screen.ColourIndex[0], m->screen.ColourIndex[1]);
    EXPECT_EQ(m->screen.RefCount[m->screen.ColourIndex[1]], 2);
}

TEST(Palette, BankColourZeroShowsTheBackdropUnlessTransparent) {
    struct Case { uint8_t r8; int shown; };
    for (const Case& c : {Case{0x00, 4}, Case{0x20, 0}}) {
        auto m = MakePaletteMachine();
        SetDistinctPalette(*m);
        WriteReg(*m, 7, 0x04);
        WriteReg(*m, 8, c.r8);
        RebuildPalette(*m);
        const PaletteEntry& e = m->screen.DacShadow[m->screen.ColourIndex[0]];
        const uint8_t* want = m->vdp.VdpPalette[c.shown];
        EXPECT_EQ(e.r, want[0]);
        EXPECT_EQ(e.g, want[1]);
        EXPECT_EQ(e.b, want[2]);
        // Index 0 always shows the backdrop colour.
        EXPECT_EQ(m->screen.DacShadow[0].g, m->vdp.VdpPalette[4][1]);
    }
}

TEST(Palette, SingleColourFallbackShowsTheBackdropForColourZero) {
    auto m = MakePaletteMachine();
    SetDistinctPalette(*m);
    WriteReg(*m, 7, 0x06);
    for (int& state : m->screen.BankState) state = 1;
    RebuildPalette(*m);
    EXPECT_LT(m->screen.ColourIndex[6], 128);
    EXPECT_EQ(m->screen.ColourIndex[0], m->screen.ColourIndex[6]);
    WriteReg(*m, 8, 0x20);   // TP: colour 0 is itself again
    RebuildPalette(*m);
    EXPECT_NE(m->screen.ColourIndex[0], m->screen.ColourIndex[6]);
    EXPECT_EQ(m->screen.ColourIndex[0], m->screen.SavedIndex0);
}

TEST(Palette, FullSingleColourRangeGivesTheNearestColour) {
    auto m = MakePaletteMachine();
    for (int j = 1; j < 128; j++) {
        m->screen.DacShadow[j] = PaletteEntry{uint8_t(2 * j), 0, 0};
        m->screen.RefCount[j] = 1;
    }
    EXPECT_EQ(AllocColour(*m, 100, 0, 0), 50);    // exact: one more reference
    EXPECT_EQ(m->screen.RefCount[50], 2);
    EXPECT_EQ(AllocColour(*m, 101, 3, 0), 50);    // 50 and 51 tie at 4: the first
    EXPECT_EQ(AllocColour(*m, 240, 10, 10), 120); // beyond the last: the largest
    EXPECT_EQ(m->screen.RefCount[120], 1);
}

TEST(Palette, ReplacedSingleColoursAreReleasedAfterTheFrameIsShown) {
    auto m = MakePaletteMachine();
    SetDistinctPalette(*m);
    for (int& state : m->screen.BankState) state = 1;
    RebuildPalette(*m);
    int old = m->screen.ColourIndex[15];
    ChangePalette(*m, 3);
    for (int& state : m->screen.BankState) state = 1;
    RebuildPalette(*m);
    EXPECT_NE(m->screen.ColourIndex[15], old);
    EXPECT_EQ(m->screen.RefCount[old], 1) << "still on screen until presented";
    ASSERT_EQ(m->screen.ReleaseQueue.size(), 1u);
    AfterPresent(*m);
    EXPECT_EQ(m->screen.RefCount[old], 0);
    EXPECT_TRUE(m->screen.ReleaseQueue.empty());
}

TEST(Palette, BanksAgeOverTwoPresentedFrames) {
    auto m = MakePaletteMachine();
    ASSERT_TRUE(AllocBank(*m));   // bank 0: current colours
    ASSERT_TRUE(AllocBank(*m));   // bank 1: current colours
    EXPECT_EQ(m->screen.BankState[0], 1);
    AfterPresent(*m);
    EXPECT_EQ(m->screen.BankState[0], 2);
    EXPECT_EQ(m->screen.BankState[1], 1) << "the bank on screen stays taken";
    AfterPresent(*m);
    EXPECT_EQ(m->screen.BankState[0], 0);
    EXPECT_EQ(m->screen.BankState[1], 1);
}

TEST(Palette, Screen8KeepsItsFixedPalette) {
    auto m = MakePaletteMachine();
    SetScreenMode(*m, 8);
    m->screen.PaletteDirty = false;
    SetDistinctPalette(*m);
    WriteReg(*m, 7, 0x37);
    EXPECT_FALSE(m->screen.PaletteDirty);
    const PaletteEntry& e = m->screen.DacShadow[0x4B];   // GGGRRRBB 010 010 11
    EXPECT_EQ(e.r, 0x40);
    EXPECT_EQ(e.g, 0x40);
    EXPECT_EQ(e.b, 0xC0);
}

TEST(Palette, GammaTableFromTheOption) {
    struct Case { double gamma; int in, out; double limited; };
    const Case cases[] = {{1.0, 224, 224, 1.0}, {1.0, 17, 17, 1.0},   {2.0, 64, 128, 2.0},
                          {2.0, 255, 255, 2.0}, {0.5, 128, 64, 0.5},  {100.0, 1, 193, 20.0},
                          {0.0, 254, 172, 0.01}};
    for (const Case& c : cases) {
        Machine m;
        m.options.gamma = c.gamma;
        BuildGammaTable(m);
        EXPECT_EQ(m.screen.GammaTable[c.in], c.out) << c.gamma << " " << c.in;
        EXPECT_EQ(m.screen.GammaTable[0], 0);
        EXPECT_DOUBLE_EQ(m.options.gamma, c.limited);
    }
}

}  // namespace
