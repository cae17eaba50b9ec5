// SPDX-License-Identifier: GPL-3.0-or-later
// SCREEN 5-8 drawn into the frame buffer: pages, scrolling, the halved and
// the full 512-pixel lines, borders, sprites, and the YJK screens of the
// MSX2+.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "render_fixture.h"
#include "video/yjk.h"

namespace {

std::unique_ptr<Machine> MakeBitmapScreen(int mode, int videoMode = 3) {
    auto m = MakeRenderMachine(videoMode);
    SetScreenMode(*m, mode);
    SetDistinctPalette(*m);
    return m;
}

void UseSingleColours(Machine& m) {
    for (int& state : m.screen.BankState) state = 1;
    MarkPaletteDirty(m);
}

// Display line y of a 640-wide buffer at column x.
int WideColourAt(const Machine& m, int x, int y) {
    return MsxColourOf(m, BufferPixel(m, DisplayTopRow + y, x));
}

TEST(RenderBitmap, Screen5ShowsTheSelectedPageScrolledWithin256Lines) {
    for (bool single : {false, true}) {
        auto m = MakeBitmapScreen(5);
        // Page 1 (8000h): line L starts with the pixels L & 15 and L >> 4.
        for (int line = 0; line < 256; ++line) m->vdp.Vram[0x8000 + line * 128] = uint8_t(line << 4 | line >> 4);
        WriteReg(*m, 2, 0x3F);
        WriteReg(*m, 23, 200);
        if (single) UseSingleColours(*m);
        RefreshScreen(*m, 0, 191);
        ASSERT_EQ(m->screen.ColourIndex[0] >= BankBase, !single);
        struct Case { int y, line; };
        for (const Case& c : {Case{0, 200}, Case{55, 255}, Case{56, 0}, Case{191, 135}}) {
            EXPECT_EQ(ColourAt(*m, 0, c.y), c.line & 15) << "line " << c.y << " single " << single;
            EXPECT_EQ(ColourAt(*m, 1, c.y), c.line >> 4) << "line " << c.y << " single " << single;
        }
    }
}

TEST(RenderBitmap, Screen6And7ShowEveryOtherPixelOrAllOnTheWideBuffer) {
    // Colour 0 shows the backdrop: 1 in SCREEN 6 (two bits of R#7), 5 in SCREEN 7.
    struct Case { int mode; uint8_t bytes[2]; const char* narrow; const char* wide; };
    const Case cases[] = {
        {6, {0x1B, 0xE4}, "1231", "11233211"},
        {7, {0x12, 0x34}, "13", "1234"},
    };
    for (const Case& c : cases) {
        for (int video : {3, 2}) {
            auto m = MakeBitmapScreen(c.mode, video);
            WriteReg(*m, 7, 0x05);   // backdrop 5 (1 in SCREEN 6)
            PokeVram(*m, 0, {c.bytes[0], c.bytes[1]});
            RefreshScreen(*m, 0, 191);
            std::string shown;
            const bool wide = video == 2;
            ASSERT_EQ(m->screen.BufferWidth, wide ? 640 : 256);
            const std::string want = wide ? c.wide : c.narrow;
            for (size_t x = 0; x < want.size(); ++x)
                shown += char('0' + (wide ? WideColourAt(*m, 64 + int(x), 0) : ColourAt(*m, int(x), 0)));
            EXPECT_EQ(shown, want) << "mode " << c.mode << " video " << video;
            if (wide) {
                const int backdrop = c.mode == 6 ? 1 : 5;
                EXPECT_EQ(WideColourAt(*m, 63, 0), backdrop);
                EXPECT_EQ(WideColourAt(*m, 56, 100), backdrop);
                EXPECT_EQ(WideColourAt(*m, 576, 191), backdrop);
            }
        }
    }
}

// SCREEN 6 shows R#7's low nibble as two backdrops: bits 3-2 on the even
// pixels, bits 1-0 on the odd ones, for colour 0 (unless TP) and the border.
TEST(RenderBitmap, Screen6BackdropAlternatesBetweenEvenAndOddPixels) {
    struct Case { uint8_t r7; bool tp; const char* wide; const char* narrow; };
    // VRAM bytes 00h (four pixels of colour 0) and 1Bh (colours 0, 1, 2, 3).
    const Case cases[] = {
        {0x02, false, "02020123", "0002"},
        {0x0E, false, "32323123", "3332"},
        {0x0E, true, "00000123", "0002"},
        {0x05, false, "11111123", "1112"},
    };
    for (const Case& c : cases) {
        for (int video : {3, 2}) {
            const bool wide = video == 2;
            auto m = MakeBitmapScreen(6, video);
            WriteReg(*m, 7, c.r7);
            WriteReg(*m, 8, c.tp ? 0x20 : 0x00);
            PokeVram(*m, 0, {0x00, 0x1B});
            RefreshScreen(*m, 0, 191);
            std::string shown;
            const std::string want = wide ? c.wide : c.narrow;
            for (size_t x = 0; x < want.size(); ++x)
                shown += char('0' + (wide ? WideColourAt(*m, 64 + int(x), 0) : ColourAt(*m, int(x), 0)));
            EXPECT_EQ(shown, want) << "R#7 " << int(c.r7) << " TP " << c.tp << " video " << video;
            if (!wide) continue;
            const int even = (c.r7 >> 2) & 3, odd = c.r7 & 3;
            EXPECT_EQ(WideColourAt(*m, 56, 5), even);
            EXPECT_EQ(WideColourAt(*m, 577, 5), odd);
            WriteReg(*m, 1, 0x00);   // BL clear: the border alone
            RefreshScreen(*m, 10, 20);
            EXPECT_EQ(WideColourAt(*m, 200, 15), even);
            EXPECT_EQ(WideColourAt(*m, 201, 15), odd);
        }
    }
}

TEST(RenderBitmap, Screen8CopiesBytesAcrossTheScrollWrap) {
    auto m = MakeBitmapScreen(8);
    for (int line = 0; line < 256; ++line) {
        m->vdp.Vram[line * 256] = uint8_t(line);
        m->vdp.Vram[line * 256 + 255] = uint8_t(~line);
    }
    WriteReg(*m, 23, 200);
    RefreshScreen(*m, 0, 99);
    for (int y : {0, 55, 56, 99}) {
        const int line = (y + 200) & 0xFF;
        EXPECT_EQ(BufferPixel(*m, DisplayTopRow + y, 0), line) << y;
        EXPECT_EQ(BufferPixel(*m, DisplayTopRow + y, 255), uint8_t(~line)) << y;
    }
    // The fixed palette: GGGRRRBB.
    EXPECT_EQ(m->screen.DacShadow[0x4B].r, 64);
    EXPECT_EQ(m->screen.DacShadow[0x4B].g, 64);
    EXPECT_EQ(m->screen.DacShadow[0x4B].b, 192);
}

TEST(RenderBitmap, BlankedBandsShowTheBorder) {
    for (int mode : {5, 8}) {
        auto m = MakeBitmapScreen(mode);
        FillFrameBuffer(*m, 0x77);
        WriteReg(*m, 7, 0xF4);
        WriteReg(*m, 1, 0x00);   // BL clear (mode code unchanged)
        RefreshScreen(*m, 10, 20);
        // SCREEN 8 shows R#7's low nibble as a pixel value: 04h, a dark red.
        const int expected = mode == 8 ? 0x04 : m->screen.ColourIndex[4];
        for (int x : {0, 128, 255}) EXPECT_EQ(BufferPixel(*m, DisplayTopRow + 15, x), expected) << mode;
        EXPECT_EQ(BufferPixel(*m, DisplayTopRow + 21, 0), 0x77) << mode;
    }
}

// One solid 8 x 8 sprite at (20, 10) over SCREEN 5 and SCREEN 8.
TEST(RenderBitmap, SpritesAreDrawnOverBitmapScreens) {
    for (int mode : {5, 8}) {
        auto m = MakeBitmapScreen(mode);
        WriteReg(*m, 5, 0xEF);   // attributes at 7600h, colours at 7400h
        WriteReg(*m, 6, 0x0F);   // shapes at 7800h
        for (int row = 0; row < 8; ++row) m->vdp.Vram[0x7800 + row] = 0xFF;
        for (int row = 0; row < 16; ++row) m->vdp.Vram[0x7400 + row] = 0x09;
        PokeVram(*m, 0x7600, {9, 20, 0, 0x09, 216});
        RefreshScreen(*m, 0, 191);
        if (mode == 8) {
            EXPECT_EQ(BufferPixel(*m, DisplayTopRow + 10, 20), 0x4B);   // colour 9 in SCREEN 8
            EXPECT_EQ(BufferPixel(*m, DisplayTopRow + 10, 28), 0x00);
        } else {
            EXPECT_EQ(ColourAt(*m, 20, 10), 9);
            EXPECT_EQ(ColourAt(*m, 27, 17), 9);
            EXPECT_EQ(ColourAt(*m, 28, 10), 0);
            EXPECT_EQ(ColourAt(*m, 20, 18), 0);
        }
    }
}

// Four bytes of one YJK group: luminances y[0..3], J and K signed 6-bit.
void PokeYjkGroup(Machine& m, uint32_t address, const int y[4], int j, int k) {
    const int low[4] = {k & 7, (k >> 3) & 7, j & 7, (j >> 3) & 7};
    for (int i = 0; i < 4; ++i) m.vdp.Vram[address + i] = uint8_t(y[i] << 3 | low[i]);
}

uint8_t Screen8Nearest(int r, int g, int b) {
    auto nearest = [](int v5, int step, int levels) {
        const int value = v5 * 255 / 31;
        int best = 0;
        for (int l = 1; l < levels; ++l)
            if (std::abs(l * step - value) < std::abs(best * step - value)) best = l;
        return best;
    };
    return uint8_t(nearest(g, 32, 8) << 5 | nearest(r, 32, 8) << 2 | nearest(b, 64, 4));
}

// The chip's YJK colour of luminance y with j and k: 5-bit components, each
// limited to 0-31 (blue rounded down).
struct Colour5 {
    int r, g, b;
};
Colour5 YjkColour(int y, int j, int k) {
    auto limit = [](int v) { return v < 0 ? 0 : v > 31 ? 31 : v; };
    return {limit(y + j), limit(y + k), limit(int(std::floor((5.0 * y - 2 * j - k) / 4)))};
}

// SCREEN 8 on the given model with R#25, as the YJK screens are set up.
std::unique_ptr<Machine> MakeScreen8WithR25(uint8_t model, uint8_t r25) {
    auto m = MakeRenderMachine();
    m->options.model = model;
    VdpReset(*m);
    SetScreenMode(*m, 8);
    WriteReg(*m, 25, r25);
    return m;
}

// The true-colour pixel at column x of display line y.
uint32_t TruePixel(Machine& m, int x, int y) {
    return TrueColourLine(m, y)[(m.screen.BufferWidth - 256) / 2 + x];
}

// On the MSX2+ YJK bytes make 5-5-5 colours, shown in true colour (each
// level times 8) one group to the right, the first four columns in the
// border; an MSX2 shows the same bytes as SCREEN 8 pixels.
TEST(RenderBitmap, YjkScreensDecodeOnlyOnTheMsx2Plus) {
    const int y[4] = {31, 20, 10, 0};
    const int j = 5, k = -7;
    for (uint8_t model : {1, 2}) {
        auto m = MakeScreen8WithR25(model, 0x08);
        WriteReg(*m, 7, 0x03);
        PokeYjkGroup(*m, 0, y, j, k);
        RefreshScreen(*m, 0, 191);
        EXPECT_EQ(TrueColourLineShown(*m, 0), model == 2);
        for (int i = 0; i < 4; ++i) {
            if (model == 1) {
                EXPECT_EQ(BufferPixel(*m, DisplayTopRow, i), m->vdp.Vram[i]) << "pixel " << i;
                continue;
            }
            const Colour5 c = YjkColour(y[i], j, k);
            EXPECT_EQ(TruePixel(*m, YjkDelay + i, 0), PackRgb(c.r * 8, c.g * 8, c.b * 8)) << "pixel " << i;
            EXPECT_EQ(BufferPixel(*m, DisplayTopRow, YjkDelay + i), Screen8Nearest(c.r, c.g, c.b)) << "pixel " << i;
            EXPECT_EQ(BufferPixel(*m, DisplayTopRow, i), 0x03) << "border column " << i;
            EXPECT_EQ(TruePixel(*m, i, 0), PackRgb(0, 0, 192)) << "border column " << i;
        }
    }
}

TEST(RenderBitmap, YaeBytesWithTheAttributeShowPaletteColours) {
    auto m = MakeScreen8WithR25(2, 0x18);
    SetDistinctPalette(*m);
    // Pixel 1 is palette colour 6; the others have 4-bit luminances 15, 0, 8.
    PokeVram(*m, 0, {0xF0, 0x68, 0x00, 0x80});
    RefreshScreen(*m, 0, 191);
    const uint8_t* colour6 = m->vdp.VdpPalette[6];
    EXPECT_EQ(TruePixel(*m, YjkDelay + 1, 0), PackRgb(colour6[0], colour6[1], colour6[2]));
    EXPECT_EQ(TruePixel(*m, YjkDelay + 0, 0), PackRgb(30 * 8, 30 * 8, 31 * 8));   // Y = 30, J = K = 0
    EXPECT_EQ(TruePixel(*m, YjkDelay + 2, 0), PackRgb(0, 0, 0));
    EXPECT_EQ(TruePixel(*m, YjkDelay + 3, 0), PackRgb(16 * 8, 16 * 8, 20 * 8));   // B = 5Y / 4
}

// Sprites over a YJK screen take the chip's GRAPHIC 7 sprite colours (its
// data book's table) in true colour: colour 8 is green 4, red 7, blue 2.
TEST(RenderBitmap, SpritesOverYjkTakeTheChipsGraphic7Colours) {
    auto m = MakeScreen8WithR25(2, 0x08);
    WriteReg(*m, 5, 0xEF);
    WriteReg(*m, 6, 0x0F);
    for (int row = 0; row < 8; ++row) m->vdp.Vram[0x7800 + row] = 0xFF;
    for (int row = 0; row < 16; ++row) m->vdp.Vram[0x7400 + row] = 0x08;
    PokeVram(*m, 0x7600, {9, 20, 0, 0x08, 216});
    RefreshScreen(*m, 0, 191);
    EXPECT_EQ(TruePixel(*m, 20, 10), PackRgb(7 * 32, 4 * 32, 2 * 32));
    EXPECT_EQ(TruePixel(*m, 27, 17), PackRgb(7 * 32, 4 * 32, 2 * 32));
    EXPECT_NE(TruePixel(*m, 28, 10), PackRgb(7 * 32, 4 * 32, 2 * 32));
}

}  // namespace
