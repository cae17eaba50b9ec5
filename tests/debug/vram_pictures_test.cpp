// SPDX-License-Identifier: GPL-3.0-or-later
// The viewers' pictures: sprites in the colours their mode gives them, and
// bitmap pages decoded as each mode lays out its bytes.
#include "debug/vram_pictures.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/video/sprite_fixture.h"

namespace {

constexpr uint32_t Black = 0xFF000000u, White = 0xFFFFFFFFu, DarkBlue = 0xFF2424FFu;   // colours 1, 15, 4
constexpr uint32_t Transparent = 0xFF402020u;

std::vector<uint32_t> Sprites(const Machine& m) {
    std::vector<uint32_t> pixels(debugger::SpriteSheetWidth * debugger::SpriteSheetHeight);
    EXPECT_TRUE(debugger::SpriteSheet(m, pixels.data()));
    return pixels;
}

uint32_t At(const std::vector<uint32_t>& pixels, int width, int x, int y) {
    return pixels[size_t(y) * size_t(width) + size_t(x)];
}

}  // namespace

TEST(VramPictures, SpritesTakeTheirSizeAndTheColoursOfTheirMode) {
    // Sprite 9 sits in the second row of cells, second column: (16, 16).
    SpriteMachine one(1);
    one.Put(9, 50, 60, SolidPattern, 4);
    std::vector<uint32_t> p = Sprites(*one.m);
    EXPECT_EQ(At(p, 128, 16, 16), DarkBlue);
    EXPECT_EQ(At(p, 128, 23, 23), DarkBlue);
    EXPECT_EQ(At(p, 128, 24, 16), Transparent);   // 8 x 8: the cell's right half empty
    WriteReg(*one.m, 1, 0x42);                      // 16 x 16
    p = Sprites(*one.m);
    EXPECT_EQ(At(p, 128, 31, 31), DarkBlue);

    // Sprite mode 2: each row its own colour from the line colour table.
    SpriteMachine five(5);
    five.Put(0, 50, 60, SolidPattern, 15);
    five.m->vdp.Vram[five.m->vdp.SprTab - 0x200 + 3] = 1;
    p = Sprites(*five.m);
    EXPECT_EQ(At(p, 128, 0, 2), White);
    EXPECT_EQ(At(p, 128, 0, 3), Black);

    // SCREEN 8 shows sprite colours from its fixed set: 15 is DBh (green 6,
    // red 6, blue 3), not white.
    SpriteMachine eight(8);
    eight.Put(0, 50, 60, SolidPattern, 15);
    eight.Put(1, 50, 60, SolidPattern, 2);   // 10h: red 4 of 7
    p = Sprites(*eight.m);
    EXPECT_EQ(At(p, 128, 0, 0), 0xFFDADAFFu);
    EXPECT_EQ(At(p, 128, 16, 0), 0xFF910000u);
}

TEST(VramPictures, BitmapPagesFollowEachModesLayout) {
    struct Case {
        int mode, width, pages;
        uint32_t byteAddress;   // page 1, line 3, the byte holding pixel x
        uint8_t byte;
        int x;
        uint32_t pixelX, pixelAfter;
    };
    const Case cases[] = {
        {5, 256, 4, 0x8000 + 3 * 128 + 2, 0x1F, 4, Black, White},            // two pixels a byte
        {6, 512, 4, 0x8000 + 3 * 128 + 2, 0x12, 10, Black, 0xFF24DA24u},     // four a byte: 0, 2
        {7, 512, 2, 0x10000 + 3 * 256 + 2, 0xF4, 4, White, DarkBlue},
        {8, 256, 2, 0x10000 + 3 * 256 + 2, 0x1C, 2, 0xFFFF0000u, 0xFF000000u},   // GGGRRRBB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto m = MakeVdpMachine(8);
        SetScreenMode(*m, c.mode);
        m->vdp.Vram[c.byteAddress] = c.byte;
        const debugger::BitmapLayout layout = debugger::BitmapPages(*m);
        EXPECT_EQ(layout.width, c.width);
        EXPECT_EQ(layout.pages, c.pages);
        std::vector<uint32_t> pixels(debugger::BitmapPageWidth * debugger::BitmapPageHeight);
        ASSERT_TRUE(debugger::BitmapPage(*m, 1, pixels.data()));
        EXPECT_EQ(At(pixels, debugger::BitmapPageWidth, c.x, 3), c.pixelX);
        EXPECT_EQ(At(pixels, debugger::BitmapPageWidth, c.x + 1, 3), c.pixelAfter);
        EXPECT_FALSE(debugger::BitmapPage(*m, c.pages, pixels.data()));
        EXPECT_FALSE(debugger::PatternSheet(*m, pixels.data()));
    }
    // A pattern mode has patterns and no bitmap page.
    auto m = MakeVdpMachine(8);
    SetScreenMode(*m, 2);
    std::vector<uint32_t> pixels(debugger::BitmapPageWidth * debugger::BitmapPageHeight);
    EXPECT_TRUE(debugger::PatternSheet(*m, pixels.data()));
    EXPECT_FALSE(debugger::BitmapPage(*m, 0, pixels.data()));
    EXPECT_EQ(debugger::BitmapPages(*m).width, 0);
}
