// SPDX-License-Identifier: GPL-3.0-or-later
// A processor waiting in HALT across slice ends, for both run loops: each
// slice it stays halted is one more HALT, charged and counted, and a run of
// quiet slices passes at once. Internal to the processor core.
#pragma once
#include "cpu/z80.h"

// A processor halted on its HALT with no interrupt taken at the slice end
// runs that HALT again as the whole of the next slice.
inline bool StaysHalted(const Z80& z) {
    const uint16_t pc = z.regs.PC.w;
    return z.regs.Halted && z.bus.PageTable[pc >> 13][pc & 0x1FFF] == 0x76;
}

// That slice without entering the run loop: one instruction, one step of R,
// HALT's cycles charged and the slice's remainder given up, the slice's
// budget added for the next.
inline void RepeatHalt(Z80& z) {
    ++z.regs.RCounter;
    ++z.InstructionCount;
    int32_t left = z.CycleCounter - z.CyclesMain[0x76];
    if (left > 0) left = 0;
    z.CycleCounter = left + z.TickPeriod;
}

// The same for n slices in a row, as n calls of RepeatHalt leave it: the
// slice's budget comes back unchanged once HALT's cycles fit in it.
inline void RepeatHalts(Z80& z, uint32_t n) {
    z.regs.RCounter += n;
    z.InstructionCount += n;
    const int32_t halt = z.CyclesMain[0x76];
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t before = z.CycleCounter;
        int32_t left = before - halt;
        if (left > 0) left = 0;
        z.CycleCounter = left + z.TickPeriod;
        if (z.CycleCounter == before) break;
    }
}
