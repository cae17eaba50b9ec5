// SPDX-License-Identifier: GPL-3.0-or-later
// The V9958's horizontal scroll of the graphic screens (SCREEN 1-8 and the
// YJK screens on an MSX2+).
#pragma once

struct Machine;

// R#25 bits of the scroll.
constexpr unsigned char R25Sp2 = 0x01;   // scroll over two pages
constexpr unsigned char R25Msk = 0x02;   // mask the 8 leftmost dots

// Whether the band's picture is scrolled or masked.
bool HorizontalScrollOn(const Machine& m);
// Draws display lines y1-y2 with the screen's renderer, scrolled.
void DrawScrolledBand(Machine& m, int y1, int y2);
