// SPDX-License-Identifier: GPL-3.0-or-later
// What the text and pattern renderers share: register bits, the row of a
// display line, safe views of the VRAM tables and the pattern expansion.
#pragma once
#include <algorithm>
#include <cstdint>

#include "machine/machine.h"

inline bool DisplayEnabled(const Machine& m) { return (m.vdp.VdpRegs[1] & 0x40) != 0; }   // R#1 BL
inline bool SpritesEnabled(const Machine& m) { return (m.vdp.VdpRegs[8] & 0x02) == 0; }   // R#8 SPD
inline bool LongScreen(const Machine& m) { return (m.vdp.VdpRegs[9] & 0x80) != 0; }       // R#9 LN

// The adjusts of R#18 lie in -7..+8; kept there whatever the record holds, so
// that no renderer leaves the frame buffer.
inline int HorizontalAdjust(const Machine& m) { return std::clamp(m.vdp.HAdjust, -8, 8); }
inline int VerticalAdjust(const Machine& m) { return std::clamp(m.vdp.VAdjust, -8, 8); }

inline uint8_t PixelOf(const Machine& m, int colour) {
    return static_cast<uint8_t>(m.screen.ColourIndex[colour & 0x0F]);
}
inline uint8_t BackdropPixel(const Machine& m) { return PixelOf(m, m.vdp.BGColor); }

// Screens whose renderer draws every line at every band (text, multicolour).
inline bool DrawsWholeScreen(int mode) {
    return mode == 0 || mode == 3 || mode == 9;
}

// The backdrop pixels: SCREEN 6 shows the 4-bit colour of R#7 as two 2-bit
// ones, bits 3-2 on the even pixel of each pair and bits 1-0 (BGColor) on
// the odd one; it is what colour 0 shows (unless TP makes it palette colour
// 0) and the border. The other screens have one backdrop for both.
struct Backdrops {
    uint8_t even, odd;
};
inline Backdrops BackdropsOf(const Machine& m) {
    const uint8_t odd = BackdropPixel(m);
    if (m.vdp.ScreenMode != 6) return {odd, odd};
    return {PixelOf(m, (m.vdp.VdpRegs[7] >> 2) & 3), odd};
}

// Start of the buffer row of display line y (0-215).
inline uint8_t* LineStart(Machine& m, int y) {
    return DisplayOrigin(m) + y * m.screen.BufferWidth;
}

// The 16 colours sit in one palette bank (base + colour): the pattern
// renderers can then expand four pixels with one table look-up.
inline bool ColoursInBank(const Machine& m) { return m.screen.ColourIndex[0] >= BankBase; }

// The byte at a VDP address, wrapped into the 128 KB address space; 0 where
// no VRAM is allocated.
inline uint8_t VramByteAt(const Machine& m, uint32_t address) {
    uint32_t a = address & VramMask;
    return (m.vdp.Vram && a < m.vdp.VramSize) ? m.vdp.Vram[a] : 0;
}

// length bytes of VRAM from base. The table addresses come from the program's
// registers: a table running past the end of the address space is copied
// into scratch slot `slot` (0-2, at most 2000h bytes), wrapping as the VDP does.
const uint8_t* VramTable(Machine& m, uint32_t base, uint32_t length, int slot);
// The 256 character shapes of the text modes: the -font file when loaded,
// otherwise the pattern generator table.
const uint8_t* CharacterShapes(Machine& m, int slot);
// Whole rows of BufferWidth bytes for lines y1-y2, starting x bytes into the row.
void FillBand(Machine& m, int y1, int y2, int x, uint8_t value);

// PatternExpand[c][p]: the colour numbers of the four bits of nibble p, most
// significant first: c >> 4 for a 1, c & 0Fh for a 0.
struct PatternExpandTable {
    uint8_t entry[256][16][4];
};

constexpr PatternExpandTable BuildPatternExpand() {
    PatternExpandTable t{};
    for (int c = 0; c < 256; c++) {
        for (int p = 0; p < 16; p++) {
            for (int bit = 0; bit < 4; bit++) {
                bool set = (p >> (3 - bit)) & 1;
                t.entry[c][p][bit] = static_cast<uint8_t>(set ? c >> 4 : c & 0x0F);
            }
        }
    }
    return t;
}

inline constexpr PatternExpandTable PatternExpand = BuildPatternExpand();
