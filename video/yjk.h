// The V9958's YJK screens (SCREEN 10-12): SCREEN 8 bytes read as luminance
// and shared colour difference per group of four pixels, shown through the
// fixed GGGRRRBB palette of SCREEN 8.
#pragma once
#include <cstdint>

struct Machine;

// R#25 bits that select them, taken only on the V9958.
constexpr uint8_t R25Yjk = 0x08;
constexpr uint8_t R25Yae = 0x10;

// True when the SCREEN 8 bytes are YJK-coded (an MSX2+ with R#25 YJK set).
bool YjkActive(const Machine& m);
// 256 VRAM bytes of one line into 256 GGGRRRBB pixels. With yae, a byte
// whose bit 3 (A) is set shows palette colour (byte >> 4) instead.
void ConvertYjkLine(const Machine& m, const uint8_t* vram, uint8_t* out, bool yae);
