// SPDX-License-Identifier: GPL-3.0-or-later
// The checked run loop: the same instructions, cycles, R and interrupts as
// the fast run loop, one instruction at a time on the processor record, so
// that a debugger can look before each one and account for its cycles.
#include "cpu/z80_access.h"

namespace {

// The instruction at the program counter, charged and counted as the fast
// run loop does it.
void RunOne(Z80& z) {
    ++z.regs.RCounter;
    ++z.InstructionCount;
    const uint8_t op = FetchByte(z);
    z.CycleCounter -= z.CyclesMain[op];
    DispatchMain[op](z);
}

// The end of the instruction that followed EI: it counted as part of EI,
// and an interrupt still pending is taken right after it.
void EndEiShadow(Z80& z) {
    z.EiPending = false;
    if (z.PendingIrq) RaiseInterrupt(z, *z.PendingIrq);
}

// Each instruction's cycles go to its address; a slice end's interrupt
// acceptance to the address it leads to.
struct Accounting {
    const Z80Check& check;
    void Spent(uint16_t pc, int32_t cycles) const {
        if (check.Spent && cycles != 0) check.Spent(check.context, pc, cycles);
    }
};

}  // namespace

void RunSlicesChecked(Z80& z, Z80SliceEnd sliceEnd, void* context, const Z80Check& check) {
    BuildFlagTables();
    z.RunFlag = 1;
    z.Check = &check;
    const Accounting accounting{check};
    for (;;) {
        // The instruction after EI runs even when EI ended the slice.
        while (z.CycleCounter > 0 || z.EiPending) {
            const uint16_t pc = z.regs.PC.w;
            z.CheckedPc = pc;
            if ((check.every || check.marks[pc]) && !check.Before(check.context, pc)) {
                z.Check = nullptr;
                return;
            }
            const bool shadowed = z.EiPending;
            const int32_t before = z.CycleCounter;
            RunOne(z);
            if (shadowed) EndEiShadow(z);
            accounting.Spent(pc, before - z.CycleCounter);
        }
        z.CycleCounter += z.TickPeriod;
        if (!sliceEnd) break;
        const int32_t before = z.CycleCounter;
        sliceEnd(context);
        accounting.Spent(z.regs.PC.w, before - z.CycleCounter);
        if (!z.RunFlag) break;
        z.RunFlag = 1;
    }
    z.Check = nullptr;
}
