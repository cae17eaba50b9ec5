// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "render_fixture.h"

namespace {

// Text screens: names at 1000h, shapes at 0, R#7 = F4h (white on dark blue).
std::unique_ptr<Machine> MakeText(int screenMode, int videoMode = 3) {
    auto m = MakeRenderMachine(videoMode);
    SetScreenMode(*m, screenMode);
    WriteReg(*m, 2, screenMode == 9 ? 0x07 : 0x04);   // ChrTab 1000h in both
    WriteReg(*m, 4, 0x00);
    WriteReg(*m, 7, 0xF4);
    SetDistinctPalette(*m);
    return m;
}

// Colours of `count` pixels from column x of buffer row `row`, as hex digits.
std::string RowColours(const Machine& m, int row, int x, int count) {
    std::string s;
    for (int i = 0; i < count; i++) {
        int c = MsxColourOf(m, BufferPixel(m, row, x + i));
        s += c < 0 ? '?' : "0123456789ABCDEF"[c];
    }
    return s;
}

TEST(RenderText, Text40ShowsBits7To2BetweenBorders) {
    auto m = MakeText(0);
    PokeVram(*m, 0x1000, {1, 2});
    PokeVram(*m, 1 * 8, {0xAB});   // 101010 11: the last two bits are not shown
    PokeVram(*m, 2 * 8, {0x84});
    RefreshScreen(*m, 0, 191);
    // 256-wide buffer: 8 border columns, 40 x 6 pixels, 8 border columns.
    EXPECT_EQ(RowColours(*m, DisplayTopRow, 0, 8), "44444444");
    EXPECT_EQ(RowColours(*m, DisplayTopRow, 8, 12), "F4F4F4F4444F");
    EXPECT_EQ(RowColours(*m, DisplayTopRow, 248, 8), "44444444");
}

TEST(RenderText, RowsDrawnFollowLnAndTheColumnCount) {
    struct Case { int mode; bool ln; int lastLine; };
    for (const Case& c : {Case{0, false, 191}, Case{0, true, 207}, Case{9, false, 191}, Case{9, true, 215}}) {
        auto m = MakeText(c.mode);
        WriteReg(*m, 9, c.ln ? 0x80 : 0x00);
        FillFrameBuffer(*m, 0xEE);
        RefreshScreen(*m, 0, 0);
        EXPECT_NE(BufferPixel(*m, DisplayTopRow + c.lastLine, 100), 0xEE) << c.mode << " " << c.ln;
        EXPECT_EQ(BufferPixel(*m, DisplayTopRow + c.lastLine + 1, 100), 0xEE) << c.mode << " " << c.ln;
    }
}

TEST(RenderText, LoadedFontReplacesTheShapesOfBothTextModes) {
    struct Case { int mode; size_t fontSize; const char* colours; };
    const Case cases[] = {{0, 2048, "FFFFFF"}, {0, 0, "444444"}, {0, 1000, "444444"},
                          {9, 2048, "FFF"}, {9, 0, "444"}};
    for (const Case& c : cases) {
        auto m = MakeText(c.mode);
        PokeVram(*m, 0x1000, {0x41});
        PokeVram(*m, 0x41 * 8, {0x00});   // the program's own blank 'A'
        m->screen.FontData.assign(c.fontSize, 0);
        if (c.fontSize > 0x41 * 8) m->screen.FontData[0x41 * 8] = 0xFC;
        RefreshScreen(*m, 0, 191);
        int firstColumn = 8;
        EXPECT_EQ(RowColours(*m, DisplayTopRow, firstColumn, c.mode == 0 ? 6 : 3), c.colours)
            << "SCREEN " << c.mode << " font " << c.fontSize;
    }
}

// One shape byte, 44h (bits 6 and 2), in each 80-column cell width.
TEST(RenderText, Text80CellsMergeBitsByBufferWidth) {
    struct Case { int videoMode; int width; int border; const char* cell; };
    const Case cases[] = {{3, 256, 8, "F4F"}, {0, 320, 0, "F44F"}, {2, 640, 0, "4F444F44"}};
    for (const Case& c : cases) {
        auto m = MakeText(9, c.videoMode);
        ASSERT_EQ(m->screen.BufferWidth, c.width);
        for (int k = 0; k < 80; k++) m->vdp.Vram[0x1000 + k] = 1;
        PokeVram(*m, 8, {0x44});
        RefreshScreen(*m, 0, 191);
        std::string cell = c.cell;
        std::string twoCells = cell + cell;
        EXPECT_EQ(RowColours(*m, DisplayTopRow, c.border, int(twoCells.size())), twoCells) << c.width;
        if (c.border) {
            EXPECT_EQ(RowColours(*m, DisplayTopRow, 0, 8), "44444444");
            EXPECT_EQ(RowColours(*m, DisplayTopRow, 248, 8), "44444444");
        }
    }
}

TEST(RenderText, Text80BlinkAttributeSelectsTheBlinkColours) {
    auto m = MakeText(9, 0);
    WriteReg(*m, 3, 0x27);   // blink table at 800h
    WriteReg(*m, 10, 0);
    m->vdp.TextFgColor = 9;
    m->vdp.TextBgColor = 2;
    // Name 1 is solid in its upper half and empty below.
    for (int k = 0; k < 24 * 80; k++) m->vdp.Vram[0x1000 + k] = 1;
    PokeVram(*m, 8, {0xFF, 0x00});
    PokeVram(*m, 0x800, {0x40});        // character 1
    PokeVram(*m, 0x800 + 19, {0x01});   // character 159: second row, the last one
    RefreshScreen(*m, 0, 191);
    EXPECT_EQ(RowColours(*m, DisplayTopRow, 0, 12), "FFFF9999FFFF");
    EXPECT_EQ(RowColours(*m, DisplayTopRow + 1, 4, 4), "2222");
    EXPECT_EQ(RowColours(*m, DisplayTopRow + 8, 316, 4), "9999");
    EXPECT_EQ(RowColours(*m, DisplayTopRow + 8, 312, 4), "FFFF");
}

}  // namespace
