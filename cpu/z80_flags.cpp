// SPDX-License-Identifier: GPL-3.0-or-later
// The flag tables: sign and zero, sign, zero and parity, and DAA's result for
// every accumulator and every combination of C, H and N.
#include "cpu/z80.h"

uint8_t ZSTable[256];
uint8_t ZSPTable[256];
uint16_t DaaTable[2048];
uint8_t IncFlags[256];
uint8_t DecFlags[256];

bool FlagTablesUnbuilt = true;

namespace {

bool EvenParity(unsigned v) {
    return (__builtin_popcount(v) & 1) == 0;
}

uint16_t DecimalAdjust(unsigned a, bool carry, bool halfCarry, bool subtract) {
    unsigned low = a & 0x0F;
    unsigned correction = (halfCarry || low > 9 ? 0x06 : 0) + (carry || a > 0x99 ? 0x60 : 0);
    unsigned result = (subtract ? a - correction : a + correction) & 0xFF;
    bool newHalf = subtract ? (halfCarry && low < 6) : low > 9;
    // The only computing instruction that sets bits 5 and 3: copies of the result's.
    unsigned f = ZSPTable[result] | (result & 0x28) | (newHalf ? FlagH : 0) | (subtract ? FlagN : 0) |
                 (carry || a > 0x99 ? FlagC : 0);
    return static_cast<uint16_t>(result << 8 | f);
}

}  // namespace

void BuildFlagTablesOnce() {
    for (unsigned v = 0; v < 256; ++v) {
        ZSTable[v] = static_cast<uint8_t>((v & FlagS) | (v == 0 ? FlagZ : 0));
        ZSPTable[v] = static_cast<uint8_t>(ZSTable[v] | (EvenParity(v) ? FlagPV : 0));
        // H from the carry into or the borrow out of bit 4, V from the step
        // across 7Fh/80h.
        IncFlags[v] = static_cast<uint8_t>(ZSTable[v] | ((v & 0x0F) == 0 ? FlagH : 0) | (v == 0x80 ? FlagPV : 0));
        DecFlags[v] = static_cast<uint8_t>(ZSTable[v] | ((v & 0x0F) == 0x0F ? FlagH : 0) | (v == 0x7F ? FlagPV : 0) |
                                           FlagN);
    }
    for (unsigned i = 0; i < 2048; ++i)
        DaaTable[i] = DecimalAdjust(i & 0xFF, i & 0x100, i & 0x200, i & 0x400);
    FlagTablesUnbuilt = false;
}
