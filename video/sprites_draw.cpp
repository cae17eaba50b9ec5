// SPDX-License-Identifier: GPL-3.0-or-later
// Copying the sprite line buffer into the picture: one pixel per column, two
// per column on the 640-wide SCREEN 6 and 7 rows, and the fixed colours of
// SCREEN 8. Copied bytes are cleared, so the line buffer is empty again for
// the next line without a separate clear.
#include <algorithm>
#include <cstring>

#include "video/render_common.h"
#include "video/screen.h"
#include "video/sprites.h"

namespace {

constexpr int ScreenWidth = 256;
constexpr int WideWidth = 640;
constexpr int WideLeftColumn = 64;   // (640 - 512) / 2

enum class SpriteVariant { Standard, Wide, Screen8 };

SpriteVariant ChooseVariant(const Machine& m) {
    if (m.vdp.ScreenMode == 8) return SpriteVariant::Screen8;
    if ((m.vdp.ScreenMode == 6 || m.vdp.ScreenMode == 7) && m.screen.BufferWidth == WideWidth)
        return SpriteVariant::Wide;
    return SpriteVariant::Standard;
}

// Where screen column 0 of display line y lies. The sprites take the same
// horizontal adjust as the background of their screen, also in SCREEN 6 and 7
// shrunk to 256 columns.
uint8_t* SpriteRow(Machine& m, int y, SpriteVariant variant) {
    const int shrink = std::max(m.screen.PixelShrink, 1);
    const int left = variant == SpriteVariant::Wide ? WideLeftColumn : (m.screen.BufferWidth - ScreenWidth) / 2;
    return LineStart(m, y) + left + HorizontalAdjust(m) / shrink;
}

// A sprite pixel of a line shown in true colour: the chip's GRAPHIC 7
// sprite colour, levels times 32 as the palette shows them.
uint32_t TrueSpriteColour(int colour) {
    const SpriteLevels& l = Graphic7SpriteLevels[colour & 0x0F];
    return PackRgb(l.r * 32, l.g * 32, l.b * 32);
}

template <SpriteVariant Variant>
void CopySpriteLine(Machine& m, uint8_t* row, uint32_t* trueRow, int end) {
    uint8_t* line = m.vdp.sprites.SpriteLine;
    for (int i = SpriteLineOrigin; i < end; i += 4) {
        uint32_t group;
        std::memcpy(&group, line + i, sizeof group);
        if (group == 0) continue;
        for (int k = i; k < i + 4 && k < end; ++k) {
            const uint8_t b = line[k];
            if (!b) continue;
            line[k] = 0;
            const int x = k - SpriteLineOrigin;
            const int colour = b & 0x0F;
            if constexpr (Variant == SpriteVariant::Screen8) {
                row[x] = Screen8SpriteColours[colour];
                if (trueRow) trueRow[x] = TrueSpriteColour(colour);
            } else if constexpr (Variant == SpriteVariant::Wide) {
                row[2 * x] = row[2 * x + 1] = PixelOf(m, colour);
            } else {
                row[x] = PixelOf(m, colour);
            }
        }
    }
}

// The columns left of the screen and beyond the copied range are never shown;
// they are cleared so that nothing carries over to the next line.
void ClearHiddenColumns(SpriteState& s) {
    std::memset(s.SpriteLine, 0, SpriteLineOrigin);
    std::memset(s.SpriteLine + SpriteLineEnd, 0, SpriteLineSize - SpriteLineEnd);
}

template <SpriteVariant Variant>
void DrawBand(Machine& m, int y1, int y2) {
    for (int y = y1; y <= y2; ++y) {
        const int end = RenderSpriteLine(m, y);
        uint8_t* row = SpriteRow(m, y, Variant);
        uint32_t* trueRow = TrueColourLineShown(m, y) ? TrueColourLine(m, y) + (row - LineStart(m, y)) : nullptr;
        CopySpriteLine<Variant>(m, row, trueRow, end);
        ClearHiddenColumns(m.vdp.sprites);
    }
}

}  // namespace

void DrawSprites(Machine& m, int y1, int y2) {
    if (!m.screen.FrameBuffer || !m.vdp.Vram) return;
    y1 = std::clamp(y1, 0, MaxDisplayLine);
    y2 = std::clamp(y2, 0, MaxDisplayLine);
    if (y1 > y2) std::swap(y1, y2);
    PrepareSprites(m);
    KeepSpritesCovering(m, y1, y2);
    switch (ChooseVariant(m)) {
    case SpriteVariant::Standard: DrawBand<SpriteVariant::Standard>(m, y1, y2); break;
    case SpriteVariant::Wide: DrawBand<SpriteVariant::Wide>(m, y1, y2); break;
    case SpriteVariant::Screen8: DrawBand<SpriteVariant::Screen8>(m, y1, y2); break;
    }
}
