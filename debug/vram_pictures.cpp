// SPDX-License-Identifier: GPL-3.0-or-later
#include "debug/vram_pictures.h"

#include <algorithm>

#include "machine/machine.h"
#include "video/sprites.h"
#include "video/vdp.h"
#include "video/yjk.h"

namespace debugger {

namespace {

constexpr uint32_t Lit = 0xFFFFFFFFu;
constexpr uint32_t Dark = 0xFF402020u;
constexpr uint32_t LineColourTableOffset = 0x200;   // below the attribute table in sprite mode 2
constexpr uint8_t SpriteSizeBit = 0x02;             // R#1: 16 x 16 sprites

uint8_t VramAt(const Vdp& v, uint32_t address) {
    return v.Vram[address & VramMask];
}

uint32_t Opaque(uint32_t rgb) {
    return 0xFF000000u | rgb;
}

// Levels 0-7 times 32 as 0-255.
uint32_t PaletteColour(const Vdp& v, int c) {
    const auto level = [](uint8_t l) { return uint32_t(l) * 255 / 224; };
    return Opaque(level(v.VdpPalette[c][0]) << 16 | level(v.VdpPalette[c][1]) << 8 | level(v.VdpPalette[c][2]));
}

// A GGGRRRBB byte of SCREEN 8.
uint32_t Graphic7Colour(uint8_t b) {
    const uint32_t g = (b >> 5) * 255 / 7, r = ((b >> 2) & 7) * 255 / 7, blue = (b & 3) * 255 / 3;
    return Opaque(r << 16 | g << 8 | blue);
}

bool BitmapMode(const Vdp& v) {
    return v.ScreenMode >= 5 && v.ScreenMode <= 8;
}

uint32_t SpriteColour(const Vdp& v, int colour) {
    if (colour == 0) return Dark;
    return v.ScreenMode == 8 ? Graphic7Colour(Screen8SpriteColours[colour]) : PaletteColour(v, colour);
}

void DrawSprite(const Vdp& v, int sprite, uint32_t* pixels) {
    const uint32_t attribute = v.SprTab + uint32_t(sprite) * 4;
    const bool large = v.VdpRegs[1] & SpriteSizeBit;
    const int size = large ? 16 : 8;
    const uint8_t pattern = large ? VramAt(v, attribute + 2) & 0xFC : VramAt(v, attribute + 2);
    const int cellX = (sprite % 8) * 16, cellY = (sprite / 8) * 16;
    for (int row = 0; row < size; ++row) {
        const int colour = v.ScreenMode >= 4
            ? VramAt(v, v.SprTab - LineColourTableOffset + uint32_t(sprite) * 16 + uint32_t(row)) & 0x0F
            : VramAt(v, attribute + 3) & 0x0F;
        for (int x = 0; x < size; ++x) {
            // A 16 x 16 shape is four 8 x 8 quarters: left column first.
            const uint32_t shape = v.SprGen + uint32_t(pattern) * 8 + uint32_t(x / 8) * 16 + uint32_t(row);
            const bool set = VramAt(v, shape) & (0x80 >> (x % 8));
            pixels[(cellY + row) * SpriteSheetWidth + cellX + x] = set ? SpriteColour(v, colour) : Dark;
        }
    }
}

// Line y of a page of `width` pixels starting at VRAM byte `base`.
void BitmapLine(const Machine& m, uint32_t base, int width, uint32_t* out) {
    const Vdp& v = m.vdp;
    switch (v.ScreenMode) {
    case 5:
    case 7:
        for (int x = 0; x < width; ++x) {
            const uint8_t b = VramAt(v, base + uint32_t(x / 2));
            out[x] = PaletteColour(v, x % 2 ? b & 0x0F : b >> 4);
        }
        break;
    case 6:
        for (int x = 0; x < width; ++x) {
            const uint8_t b = VramAt(v, base + uint32_t(x / 4));
            out[x] = PaletteColour(v, (b >> (6 - 2 * (x % 4))) & 3);
        }
        break;
    default:
        if (YjkActive(m)) {
            uint8_t bytes[256], indexed[256];
            uint32_t rgb[256];
            for (int x = 0; x < width; ++x) bytes[x] = VramAt(v, base + uint32_t(x));
            ConvertYjkLine(m, bytes, width, rgb, indexed, v.VdpRegs[25] & R25Yae);
            for (int x = 0; x < width; ++x) out[x] = Opaque(rgb[x]);
        } else {
            for (int x = 0; x < width; ++x) out[x] = Graphic7Colour(VramAt(v, base + uint32_t(x)));
        }
        break;
    }
}

}  // namespace

bool PatternSheet(const Machine& m, uint32_t* pixels) {
    const Vdp& v = m.vdp;
    if (!v.Vram || BitmapMode(v)) return false;
    for (int pattern = 0; pattern < 256; ++pattern)
        for (int row = 0; row < 8; ++row) {
            const uint8_t bits = VramAt(v, v.ChrGen + uint32_t(pattern) * 8 + uint32_t(row));
            for (int bit = 0; bit < 8; ++bit) {
                const int x = (pattern % 16) * 8 + bit, y = (pattern / 16) * 8 + row;
                pixels[y * PatternSheetSize + x] = (bits & (0x80 >> bit)) ? Lit : Dark;
            }
        }
    return true;
}

bool SpriteSheet(const Machine& m, uint32_t* pixels) {
    const Vdp& v = m.vdp;
    if (!v.Vram) return false;
    std::fill(pixels, pixels + SpriteSheetWidth * SpriteSheetHeight, Dark);
    for (int sprite = 0; sprite < MaxSprites; ++sprite) DrawSprite(v, sprite, pixels);
    return true;
}

BitmapLayout BitmapPages(const Machine& m) {
    const Vdp& v = m.vdp;
    if (!v.Vram || !BitmapMode(v)) return {};
    const bool wideBytes = v.ScreenMode >= 7;
    const uint32_t pageBytes = wideBytes ? 0x10000 : 0x8000;
    const int width = v.ScreenMode == 6 || v.ScreenMode == 7 ? 512 : 256;
    return {width, int(std::max<uint32_t>(1, uint32_t(v.VramPages) * 0x4000 / pageBytes))};
}

bool BitmapPage(const Machine& m, int page, uint32_t* pixels) {
    const BitmapLayout layout = BitmapPages(m);
    if (layout.width == 0 || page < 0 || page >= layout.pages) return false;
    const uint32_t lineBytes = m.vdp.ScreenMode >= 7 ? 256 : 128;
    const uint32_t base = uint32_t(page) * lineBytes * BitmapPageHeight;
    for (int y = 0; y < BitmapPageHeight; ++y)
        BitmapLine(m, base + uint32_t(y) * lineBytes, layout.width, pixels + y * BitmapPageWidth);
    return true;
}

}  // namespace debugger
