// The run loop: slices of TickPeriod cycles, the LineTick between them, and
// the interrupt logic with the instructions bound up with it (EI, DI, HALT).
#include <cstdlib>

#include "cpu/z80_access.h"

void ResetCpu(Z80& z) {
    BuildFlagTables();
    z.regs = Z80Cpu{};
    z.regs.SP.w = 0xF000;
    z.regs.RCounter = static_cast<uint32_t>(std::rand());
    z.CycleCounter = z.TickPeriod;
}

int RunSlice(Z80& z) {
    z.RunFlag = 1;
    BuildFlagTables();
    uint64_t started = 0;
    // Each instruction is charged before it runs; the last one may overshoot
    // the budget, and the overshoot is carried into the next slice.
    do {
        ExecuteNext(z);
        ++started;
    } while (z.CycleCounter > 0);
    z.InstructionCount += started;
    z.CycleCounter += z.TickPeriod;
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

// HALT stays on its own opcode and gives up the rest of the slice; an accepted
// interrupt steps past it.
void Halt(Z80& z) {
    --z.regs.PC.w;
    z.regs.Halted = 1;
    if (z.CycleCounter > 0) z.CycleCounter = 0;
}

void DisableInterrupts(Z80& z) {
    z.regs.IFF1 = 0;
    z.regs.IFF2 = 0;
}

// EI runs the following instruction as part of itself, so that an interrupt
// still pending from while interrupts were off is taken only after it (after
// EI; RET in an interrupt handler, for instance).
void EnableInterrupts(Z80& z) {
    Z80Cpu& c = z.regs;
    c.IFF2 = 1;
    if (c.IFF1) return;
    c.IFF1 = 1;
    ExecuteNext(z);
    ++z.InstructionCount;
    if (z.PendingIrq) RaiseInterrupt(z, *z.PendingIrq);
}
