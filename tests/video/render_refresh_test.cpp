// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <numeric>

#include "render_fixture.h"

namespace {

std::unique_ptr<Machine> MakeScreen(int mode, uint8_t r7 = 0x05) {
    auto m = MakeRenderMachine();
    SetScreenMode(*m, mode);
    WriteReg(*m, 2, 0x06);
    WriteReg(*m, 3, 0x80);
    WriteReg(*m, 7, r7);
    SetDistinctPalette(*m);
    return m;
}

// Every name shows a shape of alternating pixels in colours F and 1.
void FillCheckerboard(Machine& m) {
    for (int a = 0; a < 0x800; a++) m.vdp.Vram[a] = 0xAA;
    for (int a = 0x2000; a < 0x2020; a++) m.vdp.Vram[a] = 0xF1;
}

TEST(RenderRefresh, DisplayDisabledShowsOnlyTheBorder) {
    struct Case { int mode; bool pixelZero; };
    for (const Case& c : {Case{0, false}, Case{1, false}, Case{2, false}, Case{3, false}, Case{4, false},
                          Case{9, true}}) {
        auto m = MakeScreen(c.mode);
        FillCheckerboard(*m);
        WriteReg(*m, 1, ModeRegisterValues[c.mode].r1 & ~0x40);   // BL clear
        RefreshScreen(*m, 0, 191);
        for (int y : {0, 100, 191}) {
            for (int x = 0; x < m->screen.BufferWidth; x++) {
                uint8_t pixel = BufferPixel(*m, DisplayTopRow + y, x);
                if (c.pixelZero) {
                    ASSERT_EQ(pixel, 0) << "SCREEN " << c.mode;
                }
                ASSERT_EQ(MsxColourOf(*m, pixel), 5) << "SCREEN " << c.mode << " x " << x;
            }
        }
    }
}

TEST(RenderRefresh, NegativeHorizontalAdjustShiftsLeftAndFillsTheRightEdge) {
    auto m = MakeScreen(1);
    m->vdp.AdjustMode = 3;
    FillCheckerboard(*m);
    FillFrameBuffer(*m, 0xEE);
    WriteReg(*m, 18, 0x03);   // -3 pixels
    ASSERT_EQ(m->vdp.HAdjust, -3);
    RefreshScreen(*m, 0, 191);
    uint8_t* row0 = m->screen.FrameBuffer.get() + DisplayTopRow * 256;
    for (int i = 1; i <= 8; i++) EXPECT_EQ(row0[-i], 0xEE) << "byte before display line 0";
    for (int y : {0, 191}) {
        // Column 0 of the picture (colour F) lands three columns earlier.
        EXPECT_EQ(MsxColourOf(*m, BufferPixel(*m, DisplayTopRow + y, 252)), 1) << y;
        for (int x = 253; x < 256; x++) EXPECT_EQ(MsxColourOf(*m, BufferPixel(*m, DisplayTopRow + y, x)), 5);
    }
    // Pixel 3 of line 1 (colour 1) starts row 1.
    EXPECT_EQ(MsxColourOf(*m, BufferPixel(*m, DisplayTopRow + 1, 0)), 1);
}

TEST(RenderRefresh, PositiveHorizontalAdjustFillsTheLeftEdge) {
    auto m = MakeScreen(1);
    m->vdp.AdjustMode = 3;
    FillCheckerboard(*m);
    WriteReg(*m, 18, 0x0A);   // +6 pixels
    RefreshScreen(*m, 0, 191);
    for (int x = 0; x < 6; x++) EXPECT_EQ(MsxColourOf(*m, BufferPixel(*m, DisplayTopRow + 50, x)), 5);
    EXPECT_EQ(MsxColourOf(*m, BufferPixel(*m, DisplayTopRow + 50, 6)), 15);
    EXPECT_EQ(MsxColourOf(*m, BufferPixel(*m, DisplayTopRow + 50, 7)), 1);
}

TEST(RenderRefresh, VerticalAdjustMovesThePictureAndFillsTheUncoveredRows) {
    struct Case { int adjust; int filledFrom; int pictureRow; };
    for (const Case& c : {Case{2, DisplayTopRow, DisplayTopRow + 2},
                          Case{-3, DisplayTopRow - 3 + 192, DisplayTopRow - 3}}) {
        auto m = MakeScreen(1);
        FillCheckerboard(*m);
        FillFrameBuffer(*m, 0xEE);
        m->vdp.VAdjust = c.adjust;
        RefreshScreen(*m, 0, 191);
        for (int i = 0; i < std::abs(c.adjust); i++) {
            EXPECT_EQ(MsxColourOf(*m, BufferPixel(*m, c.filledFrom + i, 128)), 5) << c.adjust;
        }
        EXPECT_EQ(MsxColourOf(*m, BufferPixel(*m, c.pictureRow, 0)), 15) << c.adjust;
        EXPECT_EQ(BufferPixel(*m, c.filledFrom + std::abs(c.adjust), 128),
                  c.adjust > 0 ? BufferPixel(*m, c.pictureRow, 0) : 0xEE);
    }
}

TEST(RenderRefresh, OnlyTheBandOfPatternScreensIsDrawn) {
    auto m = MakeScreen(1);
    FillCheckerboard(*m);
    FillFrameBuffer(*m, 0xEE);
    m->vdp.FrameFlag = false;
    RefreshScreen(*m, 120, 40);   // either order
    EXPECT_EQ(BufferPixel(*m, DisplayTopRow + 39, 0), 0xEE);
    EXPECT_EQ(MsxColourOf(*m, BufferPixel(*m, DisplayTopRow + 40, 0)), 15);
    EXPECT_EQ(MsxColourOf(*m, BufferPixel(*m, DisplayTopRow + 120, 0)), 15);
    EXPECT_EQ(BufferPixel(*m, DisplayTopRow + 121, 0), 0xEE);
}

// Whatever the program puts into the table registers, the scroll and the
// adjusts, rendering stays inside VRAM and the frame buffer (the sanitizer
// build catches any stray access) and never writes to VRAM.
TEST(RenderRefresh, HostileRegistersStayInsideVramAndTheBuffer) {
    const uint8_t values[] = {0x00, 0x7F, 0x80, 0xFF};
    for (int mode : {0, 1, 2, 3, 4, 9}) {
        for (int videoMode : {0, 2, 3}) {
            for (uint8_t value : values) {
                auto m = MakeRenderMachine(videoMode);
                SetScreenMode(*m, mode);
                m->vdp.AdjustMode = 3;
                for (int reg : {2, 3, 4, 5, 6, 10, 11, 12, 13, 23}) WriteReg(*m, reg, value);
                WriteReg(*m, 9, 0x80);
                WriteReg(*m, 18, value);
                m->vdp.VAdjust = m->vdp.PendingVAdjust;
                m->screen.FontData.assign(2048, 0xFF);
                for (uint32_t a = 0; a < m->vdp.VramSize; a++) m->vdp.Vram[a] = uint8_t(a * 7);
                long before = std::accumulate(m->vdp.Vram, m->vdp.Vram + m->vdp.VramSize, 0L);
                for (auto band : {std::pair{0, 211}, std::pair{211, 0}, std::pair{-50, 400}, std::pair{255, 255}}) {
                    RefreshScreen(*m, band.first, band.second);
                }
                m->vdp.HAdjust = 1000;
                m->vdp.VAdjust = -1000;
                RefreshScreen(*m, 0, 211);
                EXPECT_EQ(std::accumulate(m->vdp.Vram, m->vdp.Vram + m->vdp.VramSize, 0L), before);
            }
        }
    }
}

TEST(RenderRefresh, NothingIsDrawnWithoutAScreenBuffer) {
    auto m = MakeScreen(1);
    ReleaseScreenBuffer(*m);
    RefreshScreen(*m, 0, 191);
    EXPECT_EQ(m->screen.FrameBuffer, nullptr);
}

}  // namespace
