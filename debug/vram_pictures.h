// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the video memory for the debugger's viewers, as 0xAARRGGBB
// words, rows top down: the pattern generator of the pattern modes, the 32
// sprites as the attribute table makes them, and a whole page of a bitmap
// mode. They read the VRAM and registers only; nothing in the chip changes.
#pragma once
#include <cstdint>

struct Machine;

namespace debugger {

// The first 256 patterns of the pattern generator table, 16 a row, lit
// pixels white and the others dark; false in the bitmap modes (SCREEN 5-8),
// which have no patterns.
constexpr int PatternSheetSize = 128;
bool PatternSheet(const Machine& m, uint32_t* pixels);

// The 32 sprites of the attribute table, 8 a row in cells of 16 x 16 pixels
// (an 8 x 8 sprite fills the top left of its cell): each its pattern in its
// colours as the screen mode gives them (the line colours of sprite mode 2
// in SCREEN 4-8), transparent pixels dark. False without VRAM.
constexpr int SpriteSheetWidth = 128, SpriteSheetHeight = 64;
bool SpriteSheet(const Machine& m, uint32_t* pixels);

// A page of the bitmap modes (SCREEN 5-8, and the YJK screens of SCREEN 8's
// layout) drawn whole, all 256 lines and no vertical scroll: 256 or 512 pixels
// wide in rows of BitmapPageWidth words. Pages are 32 KB in SCREEN 5 and 6
// and 64 KB in SCREEN 7 and 8.
constexpr int BitmapPageWidth = 512, BitmapPageHeight = 256;
struct BitmapLayout {
    int width = 0;   // pixels of a line; 0 outside the bitmap modes
    int pages = 0;   // pages the machine's VRAM holds
};
BitmapLayout BitmapPages(const Machine& m);
// False outside the bitmap modes or past the last page.
bool BitmapPage(const Machine& m, int page, uint32_t* pixels);

}  // namespace debugger
