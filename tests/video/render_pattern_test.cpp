// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "render_fixture.h"

namespace {

// SCREEN 1 tables: names at 1800h, shapes at 0, colours at 2000h.
std::unique_ptr<Machine> MakeScreen1() {
    auto m = MakeRenderMachine();
    SetScreenMode(*m, 1);
    WriteReg(*m, 2, 0x06);
    WriteReg(*m, 3, 0x80);
    WriteReg(*m, 4, 0x00);
    SetDistinctPalette(*m);
    return m;
}

// Renders a frame with the colours in a bank, or with every bank taken so
// that the single-colour entries are used.
void RenderFrame(Machine& m, bool singleColours) {
    if (singleColours) {
        for (int& state : m.screen.BankState) state = 1;
        MarkPaletteDirty(m);
    }
    RefreshScreen(m, 0, 191);
    ASSERT_EQ(m.screen.ColourIndex[0] >= BankBase, !singleColours);
}

std::string LineColours(const Machine& m, int y, int x, int count) {
    std::string s;
    for (int i = 0; i < count; i++) {
        int c = ColourAt(m, x + i, y);
        s += c < 0 ? '?' : "0123456789ABCDEF"[c];
    }
    return s;
}

TEST(RenderPattern, Screen1DrawsShapeBitsInTheColourPairOfItsGroup) {
    for (bool single : {false, true}) {
        auto m = MakeScreen1();
        PokeVram(*m, 0x1800, {1, 9});
        PokeVram(*m, 1 * 8, {0xA5});
        PokeVram(*m, 9 * 8, {0x0F});
        PokeVram(*m, 0x2000, {0x4F, 0xC2});   // names 0-7, then 8-15
        RenderFrame(*m, single);
        EXPECT_EQ(LineColours(*m, 0, 0, 16), "4F4FF4F42222CCCC") << single;
    }
}

TEST(RenderPattern, Screen1VerticalScrollWrapsAt256Lines) {
    auto m = MakeScreen1();
    // Name row r holds name 8r: its colour byte r has foreground r & 15 and
    // background r >> 4; line l of every shape lights pixel l only.
    for (int r = 0; r < 32; r++) {
        for (int i = 0; i < 32; i++) m->vdp.Vram[0x1800 + r * 32 + i] = uint8_t(8 * r);
        m->vdp.Vram[0x2000 + r] = uint8_t(((r & 15) << 4) | (r >> 4));
    }
    for (int n = 0; n < 256; n++) {
        for (int l = 0; l < 8; l++) m->vdp.Vram[n * 8 + l] = uint8_t(0x80 >> l);
    }
    WriteReg(*m, 23, 72);
    RefreshScreen(*m, 0, 191);
    struct Case { int y, row, line; };
    for (const Case& c : {Case{0, 9, 0}, Case{5, 9, 5}, Case{183, 31, 7}, Case{184, 0, 0}, Case{191, 0, 7}}) {
        EXPECT_EQ(ColourAt(*m, c.line, c.y), c.row & 15) << "line " << c.y;
        EXPECT_EQ(ColourAt(*m, (c.line + 1) & 7, c.y), c.row >> 4) << "line " << c.y;
    }
}

// SCREEN 2 and 4: names at 7800h (all 0), shapes from 0, colours from 2000h.
// Each third's table holds its own shape byte and colour byte.
TEST(RenderPattern, ThirdsUseTheTablesThatR3AndR4Select) {
    struct Case { int mode; uint8_t r4, r3, scroll; int y; uint8_t shape, colour; };
    const Case cases[] = {
        {2, 0x03, 0xFF, 0, 0, 0xF0, 0x12},   {2, 0x03, 0xFF, 0, 64, 0xCC, 0x34},
        {2, 0x03, 0xFF, 0, 128, 0x81, 0x56}, {2, 0x00, 0xFF, 0, 64, 0xF0, 0x34},
        {2, 0x00, 0xFF, 0, 128, 0xF0, 0x56}, {2, 0x03, 0x9F, 0, 128, 0x81, 0x12},
        {2, 0x03, 0xBF, 0, 64, 0xCC, 0x12},  {2, 0x03, 0xFF, 64, 128, 0x3C, 0x78},
        {4, 0x03, 0xFF, 0, 64, 0xCC, 0x34},  {4, 0x02, 0xFF, 0, 128, 0xF0, 0x56},
    };
    for (const Case& c : cases) {
        for (bool single : {false, true}) {
            auto m = MakeRenderMachine();
            SetScreenMode(*m, c.mode);
            WriteReg(*m, 2, 0x1E);
            WriteReg(*m, 3, c.r3);
            WriteReg(*m, 4, c.r4);
            WriteReg(*m, 23, c.scroll);
            SetDistinctPalette(*m);
            const uint8_t shapes[4] = {0xF0, 0xCC, 0x81, 0x3C};
            const uint8_t colours[4] = {0x12, 0x34, 0x56, 0x78};
            for (int third = 0; third < 4; third++) {
                for (int l = 0; l < 8; l++) {
                    m->vdp.Vram[third * 0x800 + l] = shapes[third];
                    m->vdp.Vram[0x2000 + third * 0x800 + l] = colours[third];
                }
            }
            RenderFrame(*m, single);
            std::string expected;
            for (int i = 0; i < 8; i++) {
                int colour = (c.shape & (0x80 >> i)) ? c.colour >> 4 : c.colour & 15;
                expected += "0123456789ABCDEF"[colour];
            }
            EXPECT_EQ(LineColours(*m, c.y, 8, 8), expected)
                << "SCREEN " << c.mode << " R#4 " << int(c.r4) << " R#3 " << int(c.r3) << " y " << c.y;
        }
    }
}

TEST(RenderPattern, MulticolourCellsAreFourBlocksFromTwoBytesPerRow) {
    auto m = MakeRenderMachine();
    SetScreenMode(*m, 3);
    WriteReg(*m, 2, 0x06);   // names at 1800h
    WriteReg(*m, 4, 0x00);
    SetDistinctPalette(*m);
    for (int r = 0; r < 24; r++) m->vdp.Vram[0x1800 + r * 32] = 2;
    PokeVram(*m, 2 * 8, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF1});
    RefreshScreen(*m, 0, 191);
    struct Case { int y; const char* colours; };
    const Case cases[] = {{0, "11112222"}, {3, "11112222"}, {4, "33334444"}, {7, "33334444"},
                          {8, "55556666"}, {12, "77778888"}, {24, "DDDDEEEE"}, {28, "FFFF1111"},
                          {32, "11112222"}, {191, "FFFF1111"}};
    for (const Case& c : cases) EXPECT_EQ(LineColours(*m, c.y, 0, 8), c.colours) << "line " << c.y;
}

// Random tables drawn through the bank and through single colours give the
// same picture.
TEST(RenderPattern, BankAndSingleColourPathsShowTheSamePicture) {
    for (int mode : {1, 2, 3, 4}) {
        std::string pictures[2];
        for (bool single : {false, true}) {
            auto m = MakeRenderMachine();
            SetScreenMode(*m, mode);
            WriteReg(*m, 2, 0x0E);
            WriteReg(*m, 3, 0xFF);
            WriteReg(*m, 4, 0x03);
            WriteReg(*m, 7, 0x05);
            WriteReg(*m, 23, 30);
            SetDistinctPalette(*m);
            uint32_t seed = 12345;
            for (uint32_t a = 0; a < 0x4000; a++) {
                seed = seed * 1103515245 + 12345;
                m->vdp.Vram[a] = uint8_t(seed >> 16);
            }
            RenderFrame(*m, single);
            for (int y = 0; y < 192; y++) pictures[single] += LineColours(*m, y, 0, 256);
        }
        EXPECT_EQ(pictures[0], pictures[1]) << "SCREEN " << mode;
        EXPECT_EQ(pictures[0].find('?'), std::string::npos);
    }
}

}  // namespace
