// SPDX-License-Identifier: GPL-3.0-or-later
// The run loop counts the repetitions of JR $ at once; the result must be
// the one of running them one by one through the dispatch table.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/cpu/z80_test_machine.h"

namespace {

// The run loop one instruction at a time: fetch, charge, dispatch.
void SliceByTable(Z80& z) {
    // The do-while runs at least one instruction even when the counter is already zero or below,
    // as in the case whose carried-in budget is -20; only after that does the test against zero
    // end the slice.
    do {
        // R counts one opcode fetch per instruction here, before the opcode is read; the fast loop
        // must add the same total when it counts repetitions at once.
        ++z.regs.RCounter;
        const uint16_t pc = z.regs.PC.w++;
        // Memory is eight 8 KB windows: pc >> 13 picks the window and pc & 0x1FFF the offset, so
        // 1FFFh is the last byte of window 0. PC was already incremented, so a JR at FFFFh takes
        // its operand from 0000h.
        const uint8_t op = z.bus.PageTable[pc >> 13][pc & 0x1FFF];
        // Cycles are charged before dispatch from the per-processor table that AdjustCycleTables
        // changes, so with m1 = 1 a taken JR costs 13 instead of 12.
        z.CycleCounter -= z.CyclesMain[op];
        DispatchMain[op](z);
        ++z.InstructionCount;
    } while (z.CycleCounter > 0);
    // The overshoot is carried into the next slice: budget 1 minus one 12-cycle JR leaves -11, and
    // adding 77 gives 66.
    z.CycleCounter += z.TickPeriod;
    // The tick's code goes to RaiseInterrupt, which does nothing when IFF1 is 0 or the code is
    // IrqNone.
    RaiseInterrupt(z, z.bus.LineTick(z.bus.context));
}

// One scenario, built twice by Prepare so that only the run loop differs between the two machines.
struct Case {
    const char* name;
    // Address where the program is poked and where PC starts.
    uint16_t at;
    std::vector<uint8_t> program;
    // Starting CycleCounter; it may be negative to stand for an overshoot carried in.
    int budget;
    int m1;       // cycles added to every opcode fetch
    // Written to both IFF1 and IFF2.
    int iff1;
    int pending;  // the interrupt request line, and what LineTick returns
};

// Every register the compared fields depend on is set explicitly, so the fast and reference
// machines start identical.
std::unique_ptr<TestMachine> Prepare(const Case& k) {
    auto t = std::make_unique<TestMachine>();
    for (size_t i = 0; i < k.program.size(); ++i) t->Poke(uint16_t(k.at + i), {k.program[i]});
    t->cpu.regs.PC.w = k.at;
    t->cpu.regs.SP.w = 0x8000;
    t->cpu.regs.IntMode = 1;
    t->cpu.regs.IFF1 = t->cpu.regs.IFF2 = k.iff1;
    // Sixteen fetches below 80000000h, so within the first slice R's count runs past bit 31 on
    // both machines and the compare at the end of each slice covers that crossing.
    t->cpu.regs.RCounter = 0x7FFFFFF0;
    // pendingIrq is the request EI finds waiting, and lineTickCode is what each end-of-slice tick
    // raises.
    t->pendingIrq = t->lineTickCode = k.pending;
    // With interrupt mode 1 an accepted request goes to 0038h; EI; RET re-enables interrupts and
    // returns into JR $, so later slices can accept again.
    t->Poke(0x0038, {0xFB, 0xC9});   // the handler: EI; RET
    AdjustCycleTables(t->cpu, k.m1);
    t->cpu.TickPeriod = 77;
    t->cpu.CycleCounter = k.budget;
    return t;
}

TEST(Z80IdleLoop, RepetitionsCountedAtOnceMatchTheOneByOneRun) {
    // JR with displacement FEh (-2) jumps back onto itself.
    const std::vector<uint8_t> jrSelf = {0x18, 0xFE};
    // With m1 = 0 a JR costs 12, so budget 12 ends the slice after one JR at exactly 0, and budget
    // 13 would run two. With m1 = 1 a JR costs 13, so budget 14 leaves 1 and runs a second JR.
    const Case cases[] = {
        {"JR $ with budget 1", 0x4000, jrSelf, 1, 0, 0, IrqNone},
        {"JR $ with budget 12, one short of two", 0x4000, jrSelf, 12, 0, 0, IrqNone},
        {"JR $ with budget 13", 0x4000, jrSelf, 13, 1, 0, IrqNone},
        {"JR $ with budget 14", 0x4000, jrSelf, 14, 1, 0, IrqNone},
        {"JR $ with a slice of 77 and the M1 wait", 0x4000, jrSelf, 77, 1, 0, IrqNone},
        {"JR $ with an overshoot carried in", 0x4000, jrSelf, -20, 1, 0, IrqNone},
        {"JR $ across an 8 KB page", 0x1FFF, jrSelf, 77, 1, 0, IrqNone},
        {"JR $ across the top of memory", 0xFFFF, jrSelf, 77, 1, 0, IrqNone},
        {"code before JR $", 0x4000, {0x06, 0x03, 0x00, 0x18, 0xFE}, 77, 1, 0, IrqNone},
        {"JR $ with interrupts taken", 0x4000, jrSelf, 77, 1, 1, 0xFF},
        {"EI; JR $ with a request pending", 0x4000, {0xFB, 0x18, 0xFE}, 77, 1, 0, 0xFF},
        {"DJNZ is not skipped", 0x4000, {0x10, 0xFE, 0x18, 0xFE}, 77, 1, 0, IrqNone},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto fast = Prepare(k);
        auto reference = Prepare(k);
        // Five slices let the carried overshoot, the tick and any accepted interrupt feed into
        // later slices.
        for (int slice = 0; slice < 5; ++slice) {
            SCOPED_TRACE(slice);
            RunSlice(fast->cpu);
            SliceByTable(reference->cpu);
            const Z80& a = fast->cpu;
            const Z80& b = reference->cpu;
            ASSERT_EQ(a.regs.PC.w, b.regs.PC.w);
            ASSERT_EQ(a.regs.SP.w, b.regs.SP.w);
            ASSERT_EQ(a.regs.BC.w, b.regs.BC.w);
            ASSERT_EQ(a.regs.IFF1, b.regs.IFF1);
            ASSERT_EQ(a.regs.RCounter, b.regs.RCounter);
            ASSERT_EQ(a.CycleCounter, b.CycleCounter);
            ASSERT_EQ(a.InstructionCount, b.InstructionCount);
        }
        // Five slices always run at least five instructions, so more than five proves some slice
        // ran JR $ more than once; that is the batched path.
        EXPECT_GT(fast->cpu.InstructionCount, 5u);
    }
}

}  // namespace
