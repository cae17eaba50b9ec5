// SPDX-License-Identifier: GPL-3.0-or-later
// The V9958's YJK screens (SCREEN 10-12): SCREEN 8 bytes read as luminance
// and shared colour difference per group of four pixels, shown in true
// colour (and as the nearest pixels of the fixed SCREEN 8 palette).
#pragma once
#include <cstdint>

struct Machine;

// R#25 bits that select them, taken only on the V9958.
constexpr uint8_t R25Yjk = 0x08;
constexpr uint8_t R25Yae = 0x10;
// The chip shows a YJK line one group (four pixels) to the right of where
// SCREEN 8 would show its bytes.
constexpr int YjkDelay = 4;

// True when the SCREEN 8 bytes are YJK-coded (an MSX2+ with R#25 YJK set).
bool YjkActive(const Machine& m);
// `bytes` VRAM bytes (whole groups of four) into as many pixels, 0xRRGGBB
// and GGGRRRBB. With yae, a byte whose bit 3 (A) is set shows palette colour
// (byte >> 4) instead.
void ConvertYjkLine(const Machine& m, const uint8_t* vram, int bytes, uint32_t* rgb, uint8_t* indexed, bool yae);
