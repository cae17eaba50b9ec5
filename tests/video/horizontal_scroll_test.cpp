// SPDX-License-Identifier: GPL-3.0-or-later
// The V9958's horizontal scroll on SCREEN 8: every dot of line 0 holds its
// own number on page 0 and its number + 128 on page 1, so each screen column
// shows which dot it came from.
#include <gtest/gtest.h>

#include "render_fixture.h"

namespace {

constexpr int Border = -1;

// Screen column x of display line 0: the dot's byte, or Border.
int ShownAt(const Machine& m, int x) {
    const uint8_t b = BufferPixel(m, DisplayTopRow, x);
    return b == 0x0C ? Border : b;
}

TEST(HorizontalScroll, DotsComeFromTheScrolledPositionOfOneOrTwoPages) {
    struct Case {
        const char* name;
        uint8_t model, r25, r26, r27;
        int x, shown;
    };
    // Column x shows dot x + 8 R#26 - R#27; the first R#27 columns (8 with
    // MSK) show the border (R#7 = 0Ch); SP2 takes dots 256-511 from page 1.
    const Case cases[] = {
        {"columns of 8", 2, 0x00, 1, 0, 0, 8},
        {"columns wrap", 2, 0x00, 1, 0, 250, 2},
        {"one dot left: border", 2, 0x00, 1, 7, 6, Border},
        {"one dot left", 2, 0x00, 1, 7, 7, 8},
        {"right by 3: border", 2, 0x00, 0, 3, 2, Border},
        {"right by 3", 2, 0x00, 0, 3, 3, 0},
        {"two pages", 2, 0x01, 32, 0, 0, 128},
        {"two pages: the end of page 1", 2, 0x01, 60, 0, 20, (244 + 128) & 0xFF},
        {"two pages: back to page 0", 2, 0x01, 60, 0, 40, 8},
        {"mask", 2, 0x02, 0, 0, 7, Border},
        {"mask ends", 2, 0x02, 0, 0, 8, 8},
        {"no scroll on the V9938", 1, 0x03, 5, 3, 0, 0},
    };
    for (const Case& c : cases) {
        auto m = MakeRenderMachine();
        m->options.model = c.model;
        VdpReset(*m);
        SetScreenMode(*m, 8);
        WriteReg(*m, 7, 0x0C);
        for (int x = 0; x < 256; ++x) {
            m->vdp.Vram[x] = uint8_t(x == 0x0C ? 0x0D : x);
            m->vdp.Vram[0x10000 + x] = uint8_t((x + 128) == 0x10C ? 0x0D : x + 128);
        }
        WriteReg(*m, 25, c.r25);
        WriteReg(*m, 26, c.r26);
        WriteReg(*m, 27, c.r27);
        RefreshScreen(*m, 0, 191);
        EXPECT_EQ(ShownAt(*m, c.x), c.shown) << c.name;
    }
}

}  // namespace

namespace {

// A pattern screen scrolls by the same rule; its two pages are the name
// tables at R#2's address with A10 clear and set. SCREEN 1: the names of
// page 0 show colours 2-5 (8 names each), those of page 1 colours 10-13.
TEST(HorizontalScroll, PatternScreensScrollTheirNameTables) {
    struct Case { uint8_t r25, r26, r27; int x, colour; };
    const Case cases[] = {
        {0x00, 1, 0, 0, 2},     // dot 8: name 1, colour 2
        {0x00, 8, 0, 0, 3},     // dot 64: name 8, colour 3
        {0x00, 0, 3, 3, 2},     // dot 0
        {0x01, 32, 0, 0, 10},   // dot 256: page 1, name 0
        {0x01, 32, 0, 255, 13},
        {0x03, 62, 0, 8, 13},   // dot 504: page 1, name 31, right after the masked columns
        {0x03, 62, 0, 7, 0},    // masked: the border (R#7 = 0)
    };
    for (const Case& c : cases) {
        auto m = MakeRenderMachine();
        m->options.model = 2;
        VdpReset(*m);
        SetScreenMode(*m, 1);
        SetDistinctPalette(*m);
        WriteReg(*m, 2, 0x06);   // names at 1800h (page 0) and 1C00h (page 1)
        WriteReg(*m, 3, 0x80);   // colours at 2000h
        WriteReg(*m, 4, 0x00);   // shapes at 0
        for (int n = 0; n < 256; ++n)
            for (int row = 0; row < 8; ++row) m->vdp.Vram[n * 8 + row] = 0xFF;
        for (int group = 0; group < 32; ++group) m->vdp.Vram[0x2000 + group] = uint8_t((2 + group) << 4);
        for (int column = 0; column < 32; ++column) {
            m->vdp.Vram[0x1800 + column] = uint8_t(column);
            m->vdp.Vram[0x1C00 + column] = uint8_t(64 + column);
        }
        WriteReg(*m, 25, c.r25);
        WriteReg(*m, 26, c.r26);
        WriteReg(*m, 27, c.r27);
        RefreshScreen(*m, 0, 191);
        EXPECT_EQ(ColourAt(*m, c.x, 0), c.colour) << "R#25 " << int(c.r25) << " R#26 " << int(c.r26) << " x " << c.x;
    }
}

}  // namespace
