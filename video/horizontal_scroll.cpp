// SPDX-License-Identifier: GPL-3.0-or-later
// The V9958's horizontal scroll. R#26 (bits 5-0) moves the picture left by
// columns of 8 dots and R#27 (bits 2-0) back right by 0-7 dots, so screen
// dot x shows picture dot x + 8 R#26 - R#27, wrapping within the 256 dots
// of a page or, with R#25 SP2, within 512: dots 0-255 from the page whose
// lowest page bit (in R#2) is clear, 256-511 from the one with it set. The
// shown picture starts on an 8-dot boundary, so the R#27 leftmost dots show
// the border; R#25 MSK masks the 8 leftmost. A dot is 2 pixels in SCREEN 6
// and 7 drawn 512 wide. Sprites do not move; the text screens are not
// scrolled.
#include "video/horizontal_scroll.h"

#include <algorithm>
#include <cstring>

#include "video/render_common.h"
#include "video/screen.h"

namespace {

constexpr int Dots = 256;

// Where a line's picture lies in its buffer row, and how wide a dot is.
struct Span {
    int left;       // buffer column of dot 0, with the horizontal adjust
    int pixelsPerDot;
    int Pixels() const { return Dots * pixelsPerDot; }
};

Span SpanOf(const Machine& m) {
    const int mode = m.vdp.ScreenMode;
    const bool wide = m.screen.BufferWidth == 640 && (mode == 6 || mode == 7);
    const int shrink = std::max(m.screen.PixelShrink, 1);
    return {(wide ? 64 : (m.screen.BufferWidth - Dots) / 2) + HorizontalAdjust(m) / shrink, wide ? 2 : 1};
}

// The lowest page bit of the name table: the two pages of SP2 differ in it.
uint32_t PageBit(const Machine& m) {
    const ScreenModeInfo& mode = ModeTable[m.vdp.ScreenMode];
    return uint32_t(mode.r2Mask & -mode.r2Mask) << mode.nameShift;
}

// The line's picture into the scratch line from pixel `at`, with its true
// colour where it has it.
void CopySpan(Machine& m, int y, const Span& s, int at) {
    std::memcpy(m.screen.ScrollPixels + at, LineStart(m, y) + s.left, s.Pixels());
    if (TrueColourLineShown(m, y)) std::copy_n(TrueColourLine(m, y) + s.left, s.Pixels(), m.screen.ScrollRgb + at);
}

// The window of the scratch line (`width` pixels) from `from`, wrapping,
// back into the line.
void PlaceWindow(Machine& m, int y, const Span& s, int from, int width) {
    uint8_t* row = LineStart(m, y) + s.left;
    uint32_t* trueRow = TrueColourLine(m, y) + s.left;
    const bool trueColour = TrueColourLineShown(m, y);
    for (int x = 0; x < s.Pixels(); ++x) {
        const int source = (from + x) % width;
        row[x] = m.screen.ScrollPixels[source];
        if (trueColour) trueRow[x] = m.screen.ScrollRgb[source];
    }
}

// The leftmost dots in the border: R#27 of them, or 8 with MSK.
void MaskLeftDots(Machine& m, int y, const Span& s, int dots) {
    uint8_t* row = LineStart(m, y) + s.left;
    uint32_t* trueRow = TrueColourLine(m, y) + s.left;
    const bool trueColour = TrueColourLineShown(m, y);
    const bool screen8 = m.vdp.ScreenMode == 8;
    const Backdrops b = BackdropsOf(m);
    const uint8_t border8 = uint8_t(m.vdp.BGColor);
    const PaletteEntry& c = m.screen.DacShadow[border8];
    for (int x = 0; x < dots * s.pixelsPerDot; ++x) {
        row[x] = screen8 ? border8 : (x & 1) ? b.odd : b.even;
        if (trueColour) trueRow[x] = PackRgb(c.r, c.g, c.b);
    }
}

}  // namespace

bool HorizontalScrollOn(const Machine& m) {
    const Vdp& v = m.vdp;
    const uint8_t* r = v.VdpRegs;
    return v.V9958 && v.ScreenMode >= 1 && v.ScreenMode <= 8 && DisplayEnabled(m) &&
           ((r[26] & 0x3F) || (r[27] & 0x07) || (r[25] & (R25Msk | R25Sp2)));
}

void DrawScrolledBand(Machine& m, int y1, int y2) {
    Vdp& v = m.vdp;
    const RefreshRoutine refresh = ModeTable[v.ScreenMode].refresh;
    const Span s = SpanOf(m);
    const bool twoPages = v.VdpRegs[25] & R25Sp2;
    const int width = (twoPages ? 2 : 1) * s.Pixels();
    const int fine = v.VdpRegs[27] & 0x07;
    const int offset = ((8 * (v.VdpRegs[26] & 0x3F) - fine) * s.pixelsPerDot % width + width) % width;
    if (DrawsWholeScreen(v.ScreenMode)) {
        y1 = 0;
        y2 = LastDisplayLine(m);
    }
    if (!twoPages) {
        refresh(m, y1, y2);
        for (int y = y1; y <= y2; ++y) {
            CopySpan(m, y, s, 0);
            PlaceWindow(m, y, s, offset, width);
        }
    } else {
        const uint32_t names = v.ChrTab, bit = PageBit(m);
        for (int y = y1; y <= y2; ++y) {
            v.ChrTab = names & ~bit;
            refresh(m, y, y);
            CopySpan(m, y, s, 0);
            v.ChrTab = names | bit;
            refresh(m, y, y);
            CopySpan(m, y, s, s.Pixels());
            PlaceWindow(m, y, s, offset, width);
        }
        v.ChrTab = names;
    }
    const int masked = (v.VdpRegs[25] & R25Msk) ? 8 : fine;
    for (int y = y1; y <= y2; ++y) MaskLeftDots(m, y, s, masked);
}
