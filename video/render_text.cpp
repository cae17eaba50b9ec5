// SPDX-License-Identifier: GPL-3.0-or-later
// SCREEN 0 in 40 and 80 columns. Text screens are redrawn whole at every
// band; a loaded -font file replaces the character shapes of VRAM.
#include <cstring>

#include "video/render_common.h"
#include "video/screen.h"

namespace {

constexpr int Text40Columns = 40;
constexpr int Text40Width = 240;   // 40 characters of 6 pixels
constexpr int Text80Columns = 80;
constexpr int MaxCellWidth = 8;

// Which shape bits light each pixel of an 80-column cell: a pixel is lit when
// any of its bits is 1 (the narrow cells merge neighbouring bits).
constexpr uint8_t CellBits640[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
constexpr uint8_t CellBits320[4] = {0xC0, 0x30, 0x08, 0x04};
constexpr uint8_t CellBits256[3] = {0xC0, 0x30, 0x0C};

struct CellShape {
    int width;
    const uint8_t* bits;
};

CellShape CellFor(int bufferWidth) {
    if (bufferWidth >= 640) return {8, CellBits640};
    if (bufferWidth >= 320) return {4, CellBits320};
    return {3, CellBits256};
}

// The pixels of every shape byte in one colour pair.
void BuildCells(uint8_t cells[256][MaxCellWidth], const CellShape& cell, uint8_t fg, uint8_t bg) {
    for (int shape = 0; shape < 256; shape++) {
        for (int i = 0; i < cell.width; i++) cells[shape][i] = (shape & cell.bits[i]) ? fg : bg;
    }
}

}  // namespace

void RefreshText40(Machine& m, int y1, int y2) {
    uint8_t bg = BackdropPixel(m);
    int hadjust = HorizontalAdjust(m);
    if (!DisplayEnabled(m)) {
        FillBand(m, y1, y2, hadjust, bg);
        return;
    }
    int rows = LongScreen(m) ? 26 : 24;
    const uint8_t* names = VramTable(m, m.vdp.ChrTab, rows * Text40Columns, 0);
    const uint8_t* shapes = CharacterShapes(m, 1);
    uint8_t fg = PixelOf(m, m.vdp.FGColor);
    // Bits 7-2 of a shape byte are its six pixels; bits 1-0 are not shown.
    uint8_t glyph[64][6];
    for (int bits = 0; bits < 64; bits++) {
        for (int i = 0; i < 6; i++) glyph[bits][i] = ((bits >> (5 - i)) & 1) ? fg : bg;
    }
    int x0 = (m.screen.BufferWidth - Text40Width) / 2 + hadjust;
    for (int row = 0; row < rows; row++) {
        const uint8_t* rowNames = names + row * Text40Columns;
        for (int line = 0; line < 8; line++) {
            uint8_t* dst = LineStart(m, row * 8 + line) + x0;
            std::memset(dst - 8, bg, 8);
            for (int k = 0; k < Text40Columns; k++, dst += 6) {
                std::memcpy(dst, glyph[shapes[rowNames[k] * 8 + line] >> 2], 6);
            }
            std::memset(dst, bg, 8);
        }
    }
}

namespace {

// The 80 characters of one pixel line, each cell CellWidth pixels wide.
template <int CellWidth>
void DrawText80Line(uint8_t* dst, const uint8_t* names, const uint8_t* blink, int first,
                    const uint8_t* shapes, const uint8_t (*cells)[256][MaxCellWidth]) {
    for (int i = 0; i < Text80Columns; i++, dst += CellWidth) {
        int k = first + i;
        int blinking = (blink[k >> 3] >> (7 - (k & 7))) & 1;
        std::memcpy(dst, cells[blinking][shapes[names[k] * 8]], CellWidth);
    }
}

}  // namespace

void RefreshText80(Machine& m, int y1, int y2) {
    const ScreenState& s = m.screen;
    int shift = HorizontalAdjust(m) / (s.PixelShrink > 1 ? s.PixelShrink : 1);
    if (!DisplayEnabled(m)) {
        FillBand(m, y1, y2, shift, 0);   // pixel value 0 shows the backdrop
        return;
    }
    int rows = LongScreen(m) ? 27 : 24;
    int count = rows * Text80Columns;
    const uint8_t* names = VramTable(m, m.vdp.ChrTab, count, 0);
    const uint8_t* blink = VramTable(m, m.vdp.ColTab, count / 8, 1);
    const uint8_t* shapes = CharacterShapes(m, 2);
    CellShape cell = CellFor(s.BufferWidth);
    uint8_t bg = BackdropPixel(m);
    uint8_t cells[2][256][MaxCellWidth];
    BuildCells(cells[0], cell, PixelOf(m, m.vdp.FGColor), bg);
    BuildCells(cells[1], cell, PixelOf(m, m.vdp.TextFgColor), PixelOf(m, m.vdp.TextBgColor));
    int textWidth = Text80Columns * cell.width;
    int border = (s.BufferWidth - textWidth) / 2;
    for (int row = 0; row < rows; row++) {
        for (int line = 0; line < 8; line++) {
            uint8_t* start = LineStart(m, row * 8 + line) + shift;
            std::memset(start, bg, border);
            std::memset(start + border + textWidth, bg, s.BufferWidth - border - textWidth);
            int first = row * Text80Columns;
            const uint8_t* lineShapes = shapes + line;
            switch (cell.width) {
            case 8: DrawText80Line<8>(start + border, names, blink, first, lineShapes, cells); break;
            case 4: DrawText80Line<4>(start + border, names, blink, first, lineShapes, cells); break;
            default: DrawText80Line<3>(start + border, names, blink, first, lineShapes, cells); break;
            }
        }
    }
}
