// SPDX-License-Identifier: GPL-3.0-or-later
// The run loop: slices of TickPeriod cycles, the LineTick between them, and
// the interrupt logic with the instructions bound up with it (EI, DI, HALT).
#include <cstdlib>

#include "cpu/z80_block_io.h"
#include "cpu/z80_halt.h"
#include "cpu/z80_main_ops.h"

namespace {

// The 256 opcodes spelled out, for the labels and cases of the run loop.
#define Z80_ROW(X, h)                                                                              \
    X(0x##h##0) X(0x##h##1) X(0x##h##2) X(0x##h##3) X(0x##h##4) X(0x##h##5) X(0x##h##6) X(0x##h##7) \
    X(0x##h##8) X(0x##h##9) X(0x##h##A) X(0x##h##B) X(0x##h##C) X(0x##h##D) X(0x##h##E) X(0x##h##F)
#define Z80_OPCODES(X)                                                                             \
    Z80_ROW(X, 0) Z80_ROW(X, 1) Z80_ROW(X, 2) Z80_ROW(X, 3) Z80_ROW(X, 4) Z80_ROW(X, 5)             \
    Z80_ROW(X, 6) Z80_ROW(X, 7) Z80_ROW(X, 8) Z80_ROW(X, 9) Z80_ROW(X, A) Z80_ROW(X, B)             \
    Z80_ROW(X, C) Z80_ROW(X, D) Z80_ROW(X, E) Z80_ROW(X, F)

// JR $ repeats itself until the slice ends and changes nothing but the
// cycles, R and the count of instructions: the repetitions left in the slice
// are counted at once, exactly as many as the loop would have run.
inline void SkipIdleLoop(Z80Fast& z) {
    const int32_t cost = z.home.CyclesMain[0x18] + 5;
    if (z.CycleCounter <= 0 || cost <= 0) return;
    uint32_t repeats = 0;
    do {
        z.CycleCounter -= cost;
        ++repeats;
    } while (z.CycleCounter > 0);
    z.started += repeats;
}

// The machine's part between two slices; false when the run stops after it.
inline bool EndOfSlice(Z80& home, Z80SliceEnd sliceEnd, void* context) {
    sliceEnd(context);
    return home.RunFlag == 1;
}

// A checked run that stopped between EI and the instruction after it: that
// instruction runs as part of EI, as EI would have run it.
void FinishEi(Z80& z) {
    z.EiPending = false;
    ExecuteNext(z);
    ++z.InstructionCount;
    if (z.PendingIrq) RaiseInterrupt(z, *z.PendingIrq);
}

// INI, OUTI, INIR and OTIR (ED A2, A3, B2, B3) run in the run loop, without
// the prefix's dispatch on the processor record; the rest of ED there.
[[gnu::always_inline]] inline void EdInstruction(Z80Fast& z) {
    const uint8_t op = z.offset < Z80Fast::WindowSize ? z.code[z.offset] : 0;
    if ((op & 0xEE) != 0xA2) {
        RunOnRecord(z, &EdPrefix);
        return;
    }
    ++z.offset;
    ++z.regs.RCounter;
    z.CycleCounter -= z.home.CyclesEd[op];
    switch (op) {
    case 0xA2: BlockIo<0xA2>(z); break;
    case 0xA3: BlockIo<0xA3>(z); break;
    case 0xB2: BlockIo<0xB2>(z); break;
    default: BlockIo<0xB3>(z); break;
    }
}

// JR $ is 18h FEh: the jump of -2 lands on its own opcode.
template <int Op>
[[gnu::always_inline]] inline void Execute(Z80Fast& z) {
    if constexpr (Op == 0xED) {
        EdInstruction(z);
    } else if constexpr (Op == 0x18) {
        const bool idle = z.offset < Z80Fast::WindowSize && z.code[z.offset] == 0xFE;
        z80ops::MainOp<Op, UseHL>(z);
        if (idle) SkipIdleLoop(z);
    } else {
        z80ops::MainOp<Op, UseHL>(z);
    }
}

// Runs slices of instructions: each instruction is charged before it runs,
// the last one of a slice may overshoot the budget, and the overshoot is
// carried into the next slice. Then sliceEnd does the machine's part (the
// LineTick and its request), and the next slice starts while RunFlag stays
// set; without a sliceEnd one slice is run. With GNU C every handler ends in
// its own fetch and indirect jump to the next (direct threading); otherwise,
// or when built with TAVO_SWITCH_DISPATCH, one switch.
void RunInstructions(Z80& home, Z80SliceEnd sliceEnd, void* context, Z80SkipQuietSlices skipQuiet) {
    BuildFlagTables();
    home.RunFlag = 1;
    if (home.EiPending) [[unlikely]] FinishEi(home);
    Z80Fast z(home);
    const Z80CycleTable& cycles = home.CyclesMain;
    uint8_t op;
#if defined(__GNUC__) && !defined(TAVO_SWITCH_DISPATCH)
#define Z80_TARGET(n) &&op_##n,
    static const void* const targets[256] = {Z80_OPCODES(Z80_TARGET)};
#define Z80_NEXT()                      \
    if (z.CycleCounter <= 0) goto done; \
    ++z.started;                        \
    op = FetchByte(z);                  \
    z.CycleCounter -= cycles[op];       \
    goto* targets[op];
#define Z80_CASE(n)               \
    op_##n:                       \
    Execute<n>(z);                \
    if (n == 0x76) goto halted;   \
    Z80_NEXT()
slice:
    ++z.started;
    op = FetchByte(z);
    z.CycleCounter -= cycles[op];
    goto* targets[op];
    Z80_OPCODES(Z80_CASE)
done:
#else
#define Z80_CASE(n)                 \
    case n:                         \
        Execute<n>(z);              \
        if (n == 0x76) goto halted; \
        break;
slice:
    do {
        ++z.started;
        op = FetchByte(z);
        z.CycleCounter -= cycles[op];
        switch (op) { Z80_OPCODES(Z80_CASE) }
    } while (z.CycleCounter > 0);
#endif
    z.CycleCounter += home.TickPeriod;
    z.Store();
    if (!sliceEnd || !EndOfSlice(home, sliceEnd, context)) return;
    z.Load();
    goto slice;
    // HALT has given up the rest of its slice (only HALT comes here, so the
    // other slice ends do not test for it). The quiet slice ends that follow
    // while it stays halted are passed at once when the machine can.
halted:
    z.CycleCounter += home.TickPeriod;
    z.Store();
    if (!sliceEnd) return;
    for (;;) {
        if (!EndOfSlice(home, sliceEnd, context)) return;
        if (!StaysHalted(home)) break;
        RepeatHalt(home);
        if (skipQuiet) RepeatHalts(home, skipQuiet(context));
    }
    z.Load();
    goto slice;
}

}  // namespace

void ResetCpu(Z80& z) {
    BuildFlagTables();
    z.regs = Z80Cpu{};
    z.regs.SP.w = 0xF000;
    z.regs.RCounter = static_cast<uint32_t>(std::rand());
    z.CycleCounter = z.TickPeriod;
}

void RunSlices(Z80& z, Z80SliceEnd sliceEnd, void* context, Z80SkipQuietSlices skipQuiet) {
    RunInstructions(z, sliceEnd, context, skipQuiet);
}

int RunSlice(Z80& z) {
    RunInstructions(z, nullptr, nullptr, nullptr);
    RaiseInterrupt(z, z.bus.LineTick(z.bus.context));
    return z.RunFlag;
}

uint16_t RunCpu(Z80& z) {
    while (RunSlice(z)) {
    }
    return z.regs.PC.w;
}

void RaiseInterrupt(Z80& z, int code) {
    Z80Cpu& c = z.regs;
    if (code == IrqNone || !c.IFF1) return;
    c.IFF1 = 0;
    if (c.Halted) {
        ++c.PC.w;
        c.Halted = 0;
    }
    auto bus = static_cast<uint8_t>(code);
    switch (c.IntMode) {
    case 2: {
        Push(z, c.PC.w);
        auto vector = static_cast<uint16_t>(c.I << 8 | bus);
        c.PC.w = ReadWord(z, vector);
        break;
    }
    case 1:
        bus = 0xFF;   // RST 38h
        [[fallthrough]];
    default:
        // Mode 0 executes the bus byte as a one-byte instruction.
        z.CycleCounter -= z.CyclesMain[bus];
        DispatchMain[bus](z);
        break;
    }
}

void AdjustCycleTables(Z80& z, int delta) {
    for (Z80CycleTable* table : {&z.CyclesMain, &z.CyclesCb, &z.CyclesEd, &z.CyclesIndex})
        for (int32_t& cycles : *table) cycles += delta;
}

// EI runs the following instruction as part of itself, so that an interrupt
// still pending from while interrupts were off is taken only after it (after
// EI; RET in an interrupt handler, for instance).
void EnableInterrupts(Z80& z) {
    Z80Cpu& c = z.regs;
    c.IFF2 = 1;
    if (c.IFF1) return;
    c.IFF1 = 1;
    if (z.Check) {
        z.EiPending = true;
        return;
    }
    ExecuteNext(z);
    ++z.InstructionCount;
    if (z.PendingIrq) RaiseInterrupt(z, *z.PendingIrq);
}
