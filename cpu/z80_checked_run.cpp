// SPDX-License-Identifier: GPL-3.0-or-later
// The checked run loop: the same instructions, cycles, R and interrupts as
// the fast run loop, one instruction at a time on the processor record, so
// that a debugger can look before each one and account for its cycles.
#include "cpu/z80_access.h"
#include "cpu/z80_halt.h"

namespace {

// The instruction at the program counter, charged and counted as the fast
// run loop does it.
[[gnu::always_inline]] inline void RunOne(Z80& z) {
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

// The loop. With Accounts, each instruction's cycles go to its address, and
// a slice end's interrupt acceptance to the address it leads to.
template <bool Accounts>
struct CheckedLoop {
    Z80& z;
    const Z80Check& check;

    void Spent(uint16_t pc, int32_t cycles) const {
        if (Accounts && cycles != 0) check.Spent(check.context, pc, cycles);
    }

    // The instruction at the program counter, unless the check stops the
    // run before it.
    [[gnu::always_inline]] bool Step() {
        const uint16_t pc = z.regs.PC.w;
        z.CheckedPc = pc;
        if ((check.every || check.marks[pc]) && !check.Before(check.context, pc)) return false;
        const int32_t before = Accounts ? z.CycleCounter : 0;
        RunOne(z);
        Spent(pc, before - z.CycleCounter);
        return true;
    }

    // The instruction after EI, run even when EI ended the slice, and then
    // the interrupt EI let through.
    [[gnu::noinline]] bool AfterEi() {
        const uint16_t pc = z.regs.PC.w;
        z.CheckedPc = pc;
        if ((check.every || check.marks[pc]) && !check.Before(check.context, pc)) return false;
        const int32_t before = z.CycleCounter;
        RunOne(z);
        EndEiShadow(z);
        Spent(pc, before - z.CycleCounter);
        return true;
    }

    // The slice the processor stays halted, and the quiet ones after it,
    // charged to the HALT.
    void PassHalts(Z80SkipQuietSlices skipQuiet, void* context) {
        const int32_t before = z.CycleCounter;
        RepeatHalt(z);
        const uint32_t quiet = skipQuiet ? skipQuiet(context) : 0;
        RepeatHalts(z, quiet);
        const int64_t budgets = int64_t(quiet + 1) * z.TickPeriod;
        Spent(z.regs.PC.w, int32_t(before + budgets - z.CycleCounter));
    }

    // The slices until the run stops.
    void Run(Z80SliceEnd sliceEnd, void* context, Z80SkipQuietSlices skipQuiet) {
        for (;;) {
            if (z.EiPending && !AfterEi()) return;
            while (z.CycleCounter > 0) {
                if (!Step()) return;
                if (z.EiPending) [[unlikely]]
                    if (!AfterEi()) return;
            }
            z.CycleCounter += z.TickPeriod;
            if (!sliceEnd) return;
            // The slices the processor spends halted pass as the fast run
            // loop passes them, unless its HALT has a breakpoint: nothing
            // an expression reads changes while it waits, and a HALT that
            // waits for an interrupt is one instruction to the debugger.
            for (;;) {
                const int32_t before = z.CycleCounter;
                sliceEnd(context);
                Spent(z.regs.PC.w, before - z.CycleCounter);
                if (z.RunFlag != 1) return;
                if (!StaysHalted(z) || check.marks[z.regs.PC.w]) break;
                PassHalts(skipQuiet, context);
            }
        }
    }
};

}  // namespace

void RunSlicesChecked(Z80& z, Z80SliceEnd sliceEnd, void* context, const Z80Check& check,
                      Z80SkipQuietSlices skipQuiet) {
    BuildFlagTables();
    z.RunFlag = 1;
    z.Check = &check;
    // Built twice, so that a run without a profile pays nothing for the
    // accounting of cycles.
    if (check.Spent) CheckedLoop<true>{z, check}.Run(sliceEnd, context, skipQuiet);
    else CheckedLoop<false>{z, check}.Run(sliceEnd, context, skipQuiet);
    z.Check = nullptr;
}
