// SPDX-License-Identifier: GPL-3.0-or-later
// SCREEN 1, 2, 3 and 4. SCREEN 1, 2 and 4 draw only the band and scroll
// vertically by R#23 within 256 lines; SCREEN 3 is redrawn whole. The band
// refresh draws the sprites over them.
#include <cstring>

#include "video/render_common.h"
#include "video/screen.h"

namespace {

constexpr int NamesPerRow = 32;
constexpr int ScreenWidth = 256;

// The tables of one band. Shape and colour offsets are added per screen third
// (v >> 6) in SCREEN 2 and 4; SCREEN 1 has one colour byte per 8 names.
struct PatternTables {
    const uint8_t* names;
    const uint8_t* shapes;
    const uint8_t* colours;
    uint32_t shapeOffset[4];
    uint32_t colourOffset[4];
};

// Eight pixels of one shape byte in the colour pair of c (foreground in the
// high nibble). With the colours in a palette bank, each half of the byte is
// one look-up in PatternExpand ORed with the bank base: two 32-bit stores.
template <bool Bank>
inline void DrawPatternByte(const Machine& m, uint8_t* dst, uint8_t shape, uint8_t c, uint32_t bankFill) {
    if constexpr (Bank) {
        uint32_t left, right;
        std::memcpy(&left, PatternExpand.entry[c][shape >> 4], 4);
        std::memcpy(&right, PatternExpand.entry[c][shape & 0x0F], 4);
        left |= bankFill;
        right |= bankFill;
        std::memcpy(dst, &left, 4);
        std::memcpy(dst + 4, &right, 4);
    } else {
        uint8_t fg = PixelOf(m, c >> 4);
        uint8_t bg = PixelOf(m, c & 0x0F);
        for (int i = 0; i < 8; i++) dst[i] = (shape & (0x80 >> i)) ? fg : bg;
    }
}

template <bool Bank, bool Thirds>
void DrawPatternBand(Machine& m, const PatternTables& t, int y1, int y2) {
    int x0 = (m.screen.BufferWidth - ScreenWidth) / 2 + HorizontalAdjust(m);
    uint32_t bankFill = (m.screen.ColourIndex[0] & 0xF0) * 0x01010101u;
    uint8_t scroll = m.vdp.VdpRegs[23];
    for (int y = y1; y <= y2; y++) {
        int v = (y + scroll) & 0xFF;
        int third = v >> 6;
        const uint8_t* nameRow = t.names + (v >> 3) * NamesPerRow;
        const uint8_t* shapes = t.shapes + t.shapeOffset[third] + (v & 7);
        const uint8_t* colours = t.colours + t.colourOffset[third] + (Thirds ? (v & 7) : 0);
        uint8_t* dst = LineStart(m, y) + x0;
        for (int i = 0; i < NamesPerRow; i++, dst += 8) {
            int n = nameRow[i];
            uint8_t c = Thirds ? colours[n * 8] : colours[n >> 3];
            DrawPatternByte<Bank>(m, dst, shapes[n * 8], c, bankFill);
        }
    }
}

template <bool Thirds>
void DrawPatternScreen(Machine& m, const PatternTables& t, int y1, int y2) {
    if (ColoursInBank(m)) {
        DrawPatternBand<true, Thirds>(m, t, y1, y2);
    } else {
        DrawPatternBand<false, Thirds>(m, t, y1, y2);
    }
}

// With BL clear the band shows only the border, without sprites.
bool BlankBand(Machine& m, int y1, int y2) {
    if (DisplayEnabled(m)) return false;
    FillBand(m, y1, y2, HorizontalAdjust(m), BackdropPixel(m));
    return true;
}

}  // namespace

void RefreshPattern1(Machine& m, int y1, int y2) {
    if (BlankBand(m, y1, y2)) return;
    PatternTables t{};
    t.names = VramTable(m, m.vdp.ChrTab, 32 * NamesPerRow, 0);
    t.shapes = VramTable(m, m.vdp.ChrGen, 0x800, 1);
    t.colours = VramTable(m, m.vdp.ColTab, 32, 2);
    DrawPatternScreen<false>(m, t, y1, y2);
}

void RefreshPattern24(Machine& m, int y1, int y2) {
    if (BlankBand(m, y1, y2)) return;
    uint8_t r3 = m.vdp.VdpRegs[3];
    uint8_t r4 = m.vdp.VdpRegs[4];
    PatternTables t{};
    t.names = VramTable(m, m.vdp.ChrTab, 32 * NamesPerRow, 0);
    t.shapes = VramTable(m, m.vdp.ChrGen, 0x2000, 1);
    t.colours = VramTable(m, m.vdp.ColTab, 0x2000, 2);
    // The middle and bottom thirds use their own tables only when R#4 and R#3
    // select them; the fourth third, reached by scrolling, always does.
    t.shapeOffset[1] = (r4 & 0x02) ? 0x800 : 0;
    t.shapeOffset[2] = (r4 & 0x01) ? 0x1000 : 0;
    t.shapeOffset[3] = 0x1800;
    t.colourOffset[1] = (r3 & 0x40) ? 0x800 : 0;
    t.colourOffset[2] = (r3 & 0x20) ? 0x1000 : 0;
    t.colourOffset[3] = 0x1800;
    DrawPatternScreen<true>(m, t, y1, y2);
}

void RefreshMulticolour(Machine& m, int y1, int y2) {
    if (BlankBand(m, y1, y2)) return;
    int rows = LongScreen(m) ? 26 : 24;
    const uint8_t* names = VramTable(m, m.vdp.ChrTab, rows * NamesPerRow, 0);
    const uint8_t* shapes = VramTable(m, m.vdp.ChrGen, 0x800, 1);
    int x0 = (m.screen.BufferWidth - ScreenWidth) / 2 + HorizontalAdjust(m);
    // Each name is an 8 x 8 cell of four 4 x 4 blocks, colours from the two
    // bytes (r & 3) * 2 of its pattern: upper blocks from the first byte.
    for (int row = 0; row < rows; row++) {
        for (int half = 0; half < 2; half++) {
            int firstLine = row * 8 + half * 4;
            uint8_t* dst = LineStart(m, firstLine) + x0;
            for (int i = 0; i < NamesPerRow; i++) {
                uint8_t b = shapes[names[row * NamesPerRow + i] * 8 + (row & 3) * 2 + half];
                std::memset(dst + i * 8, PixelOf(m, b >> 4), 4);
                std::memset(dst + i * 8 + 4, PixelOf(m, b & 0x0F), 4);
            }
            for (int line = 1; line < 4; line++) std::memcpy(LineStart(m, firstLine + line) + x0, dst, ScreenWidth);
        }
    }
}
