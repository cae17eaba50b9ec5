// SPDX-License-Identifier: GPL-3.0-or-later
// The bitmap screens SCREEN 5-8, band by band. Display line y shows VRAM line
// (y + R#23) & FFh of the page that R#2 selects, so the vertical scroll wraps
// within 256 lines of that page. SCREEN 6 and 7 have 512 pixels per line: on
// a 256-wide buffer every other pixel is shown, on the 640-wide one all of
// them, centred. SCREEN 8 bytes are GGGRRRBB pixels of the fixed palette.
#include <algorithm>
#include <cstring>

#include "video/render_common.h"
#include "video/screen.h"
#include "video/yjk.h"

namespace {

constexpr int ScreenWidth = 256;
constexpr int WideWidth = 640;
constexpr int WideLeft = 64;          // (640 - 512) / 2
constexpr int WideBorder = 8;         // backdrop columns beside the 512 pixels
constexpr int WideBorderRows = 8;     // on the line's row and the seven below
constexpr int NarrowBytesPerLine = 128;   // SCREEN 5 and 6
constexpr int WideBytesPerLine = 256;     // SCREEN 7 and 8

// NibbleExpand[b]: the two SCREEN 5 pixels of byte b in screen order (high
// nibble first). With the 16 colours in one palette bank, ORing the bank base
// into both gives their palette indices with one look-up per byte.
struct NibbleTable {
    uint8_t pixels[256][2];
};
constexpr NibbleTable BuildNibbleExpand() {
    NibbleTable t{};
    for (int b = 0; b < 256; ++b) {
        t.pixels[b][0] = uint8_t(b >> 4);
        t.pixels[b][1] = uint8_t(b & 0x0F);
    }
    return t;
}
constexpr NibbleTable NibbleExpand = BuildNibbleExpand();

// Palette index of each MSX colour, copied once per band.
struct ColourLookup {
    uint8_t index[16];
};
ColourLookup LookupFor(const Machine& m) {
    ColourLookup l{};
    for (int c = 0; c < 16; ++c) l.index[c] = PixelOf(m, c);
    return l;
}

int Shrink(const Machine& m) {
    return std::max(m.screen.PixelShrink, 1);
}

bool WideBuffer(const Machine& m) {
    return m.screen.BufferWidth == WideWidth;
}

// The VRAM bytes of display line y in the displayed page.
const uint8_t* VramLine(Machine& m, int y, int bytesPerLine) {
    const int v = (y + m.vdp.VdpRegs[23]) & 0xFF;
    return VramTable(m, m.vdp.ChrTab + uint32_t(v) * bytesPerLine, bytesPerLine, 0);
}

// Screen column 0 of display line y, with the horizontal adjust.
uint8_t* ScreenRow(Machine& m, int y, int left) {
    return LineStart(m, y) + left + HorizontalAdjust(m) / Shrink(m);
}

int CentredLeft(const Machine& m) {
    return (m.screen.BufferWidth - ScreenWidth) / 2;
}

// With BL clear a band shows nothing but its border value.
bool BlankBand(Machine& m, int y1, int y2, uint8_t border) {
    if (DisplayEnabled(m)) return false;
    FillBand(m, y1, y2, HorizontalAdjust(m) / Shrink(m), border);
    return true;
}

bool Transparent(const Machine& m) {
    return (m.vdp.VdpRegs[8] & 0x20) != 0;   // R#8 TP: colour 0 is palette colour 0
}

// Columns of a 512-pixel row from `from` to `to` (row offsets) in the
// backdrop of their pixel's parity; column WideLeft is pixel 0.
void FillBackdropColumns(uint8_t* row, int from, int to, const Backdrops& b) {
    for (int x = from; x < to; ++x) row[x] = ((x - WideLeft) & 1) ? b.odd : b.even;
}

// The 8 backdrop columns each side of a 512-pixel line, on its row and the
// seven rows below (as far as the buffer goes).
void WideBorders(Machine& m, int y, const Backdrops& b) {
    uint8_t* buffer = m.screen.FrameBuffer.get();
    uint8_t* row = ScreenRow(m, y, 0);
    for (int r = 0; r < WideBorderRows; ++r, row += WideWidth) {
        if (row + WideLeft + ScreenWidth * 2 + WideBorder > buffer + FrameBufferSize) break;
        FillBackdropColumns(row, WideLeft - WideBorder, WideLeft, b);
        FillBackdropColumns(row, WideLeft + ScreenWidth * 2, WideLeft + ScreenWidth * 2 + WideBorder, b);
    }
}

// A blanked band of SCREEN 6 and 7: the backdrop of each pixel's parity on
// the wide buffer, the even pixels' one on the halved rows.
bool BlankWideBand(Machine& m, int y1, int y2, const Backdrops& b, bool wide) {
    if (DisplayEnabled(m)) return false;
    if (!wide || b.even == b.odd) return BlankBand(m, y1, y2, wide ? b.odd : b.even);
    for (int y = y1; y <= y2; ++y) FillBackdropColumns(ScreenRow(m, y, 0), 0, WideWidth, b);
    return true;
}

void DrawScreen5Line(const ColourLookup& l, bool bank, const uint8_t* src, uint8_t* dst) {
    if (bank) {
        const uint8_t base = l.index[0];
        for (int i = 0; i < NarrowBytesPerLine; ++i) {
            dst[2 * i] = uint8_t(NibbleExpand.pixels[src[i]][0] | base);
            dst[2 * i + 1] = uint8_t(NibbleExpand.pixels[src[i]][1] | base);
        }
        return;
    }
    for (int i = 0; i < NarrowBytesPerLine; ++i) {
        dst[2 * i] = l.index[src[i] >> 4];
        dst[2 * i + 1] = l.index[src[i] & 0x0F];
    }
}

// SCREEN 6: four 2-bit pixels per byte, colour 0 taking the backdrop of its
// parity; the halved line keeps bits 7-6 and 3-2 (the even pixels).
void DrawScreen6Line(const ColourLookup& even, const ColourLookup& odd, bool wide, const uint8_t* src,
                     uint8_t* dst) {
    for (int i = 0; i < NarrowBytesPerLine; ++i) {
        const uint8_t b = src[i];
        if (wide) {
            dst[4 * i] = even.index[b >> 6];
            dst[4 * i + 1] = odd.index[(b >> 4) & 3];
            dst[4 * i + 2] = even.index[(b >> 2) & 3];
            dst[4 * i + 3] = odd.index[b & 3];
        } else {
            dst[2 * i] = even.index[b >> 6];
            dst[2 * i + 1] = even.index[(b >> 2) & 3];
        }
    }
}

// SCREEN 7: two 4-bit pixels per byte; the halved line keeps the left one.
void DrawScreen7Line(const ColourLookup& l, const ColourLookup&, bool wide, const uint8_t* src, uint8_t* dst) {
    for (int i = 0; i < WideBytesPerLine; ++i) {
        const uint8_t b = src[i];
        if (wide) {
            dst[2 * i] = l.index[b >> 4];
            dst[2 * i + 1] = l.index[b & 0x0F];
        } else {
            dst[i] = l.index[b >> 4];
        }
    }
}

using WideLineDrawer = void (*)(const ColourLookup& even, const ColourLookup& odd, bool wide, const uint8_t* src,
                                uint8_t* dst);

// SCREEN 6 and 7: 256 of the 512 pixels, or all of them on the wide buffer.
void RefreshWideScreen(Machine& m, int y1, int y2, int bytesPerLine, WideLineDrawer draw) {
    const Backdrops backdrops = BackdropsOf(m);
    const bool wide = WideBuffer(m);
    if (BlankWideBand(m, y1, y2, backdrops, wide)) return;
    ColourLookup even = LookupFor(m), odd = even;
    if (m.vdp.ScreenMode == 6 && !Transparent(m)) {
        even.index[0] = backdrops.even;
        odd.index[0] = backdrops.odd;
    }
    for (int y = y1; y <= y2; ++y) {
        draw(even, odd, wide, VramLine(m, y, bytesPerLine), ScreenRow(m, y, wide ? WideLeft : CentredLeft(m)));
        if (wide) WideBorders(m, y, backdrops);
    }
}

}  // namespace

void RefreshScreen5(Machine& m, int y1, int y2) {
    if (BlankBand(m, y1, y2, BackdropPixel(m))) return;
    const ColourLookup l = LookupFor(m);
    const bool bank = ColoursInBank(m);
    for (int y = y1; y <= y2; ++y)
        DrawScreen5Line(l, bank, VramLine(m, y, NarrowBytesPerLine), ScreenRow(m, y, CentredLeft(m)));
}

void RefreshScreen6(Machine& m, int y1, int y2) {
    RefreshWideScreen(m, y1, y2, NarrowBytesPerLine, DrawScreen6Line);
}

void RefreshScreen7(Machine& m, int y1, int y2) {
    RefreshWideScreen(m, y1, y2, WideBytesPerLine, DrawScreen7Line);
}

// A YJK line in true colour and as indexed pixels, YjkDelay pixels to the
// right; the columns it uncovers show the border.
void DrawYjkLine(Machine& m, int y, const uint8_t* src, bool yae) {
    uint32_t rgb[ScreenWidth];
    uint8_t indexed[ScreenWidth];
    ConvertYjkLine(m, src, ScreenWidth, rgb, indexed, yae);
    uint8_t* dst = ScreenRow(m, y, CentredLeft(m));
    uint32_t* trueDst = TrueColourLine(m, y) + (dst - LineStart(m, y));
    const uint8_t border = uint8_t(m.vdp.BGColor);
    const PaletteEntry& b = m.screen.DacShadow[border];
    std::fill_n(dst, YjkDelay, border);
    std::fill_n(trueDst, YjkDelay, PackRgb(b.r, b.g, b.b));
    std::memcpy(dst + YjkDelay, indexed, ScreenWidth - YjkDelay);
    std::copy_n(rgb, ScreenWidth - YjkDelay, trueDst + YjkDelay);
    ShowTrueColourLine(m, y, true);
}

// SCREEN 8 copies each line as it is; the border is R#7's low nibble taken
// as a pixel value of the fixed palette.
void RefreshScreen8(Machine& m, int y1, int y2) {
    if (BlankBand(m, y1, y2, uint8_t(m.vdp.BGColor))) return;
    const bool yjk = YjkActive(m);
    const bool yae = (m.vdp.VdpRegs[25] & R25Yae) != 0;
    for (int y = y1; y <= y2; ++y) {
        const uint8_t* src = VramLine(m, y, WideBytesPerLine);
        if (yjk) DrawYjkLine(m, y, src, yae);
        else std::memcpy(ScreenRow(m, y, CentredLeft(m)), src, WideBytesPerLine);
    }
}
