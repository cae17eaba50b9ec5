// SPDX-License-Identifier: GPL-3.0-or-later
// The bus's direct ports and the run loop's shortcuts (the block I/O
// instructions without the ED dispatch, the repetitions of OTIR and INIR run
// as one loop, a HALT repeated at the slice end) against the plain path: the
// same program on two processors must leave the same registers, counts,
// cycles, memory and accesses, each access seeing the same cycle counter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/cpu/z80_test_machine.h"

namespace {

void ExpectSameRun(const TestMachine& a, const TestMachine& b) {
    ExpectSameRegisters(a.cpu.regs, b.cpu.regs);
    EXPECT_EQ(a.cpu.InstructionCount, b.cpu.InstructionCount);
    EXPECT_EQ(a.cpu.CycleCounter, b.cpu.CycleCounter);
    EXPECT_EQ(a.lineTicks, b.lineTicks);
    EXPECT_EQ(std::memcmp(a.memory, b.memory, sizeof a.memory), 0);
    ASSERT_EQ(a.portWrites.size(), b.portWrites.size());
    for (size_t i = 0; i < a.portWrites.size(); ++i) {
        EXPECT_EQ(a.portWrites[i].address & 0xFF, b.portWrites[i].address & 0xFF) << i;
        EXPECT_EQ(a.portWrites[i].value, b.portWrites[i].value) << i;
    }
    ASSERT_EQ(a.portReads.size(), b.portReads.size());
    for (size_t i = 0; i < a.portReads.size(); ++i) EXPECT_EQ(a.portReads[i] & 0xFF, b.portReads[i] & 0xFF) << i;
    EXPECT_EQ(a.busCycleCounters, b.busCycleCounters);
}

// Slices of 77 cycles, the line tick between them, as the machine runs.
void RunSlicesOf77(TestMachine& t, int slices) {
    t.cpu.TickPeriod = 77;
    t.cpu.CycleCounter = 77;
    for (int i = 0; i < slices; ++i) RunSlice(t.cpu);
}

}  // namespace

TEST(Z80DirectPorts, BlockAndSingleIoAsThroughThePortMap) {
    const std::initializer_list<uint8_t> program = {
        0x21, 0x00, 0x80,         // LD HL,8000h
        0x01, 0x98, 0x00,         // LD BC,0098h: 256 bytes
        0xED, 0xB3,               // OTIR, across many slices
        0x3E, 0x55,               // LD A,55h
        0xD3, 0x98,               // OUT (98h),A
        0xD3, 0x99,               // OUT (99h),A
        0xDB, 0x99,               // IN A,(99h)
        0x0E, 0x98,               // LD C,98h
        0xED, 0xA3, 0xED, 0xA3,   // OUTI, OUTI
        0x06, 0x30,               // LD B,30h
        0x21, 0x00, 0x90,         // LD HL,9000h
        0xED, 0xB2,               // INIR
        0xED, 0xA2,               // INI
        0x0E, 0x99,               // LD C,99h
        0xED, 0x79,               // OUT (C),A
        0xED, 0x58,               // IN E,(C)
        0x01, 0xA0, 0x05,         // LD BC,05A0h: a port of the port map
        0xED, 0xB3,               // OTIR
        0x21, 0x2C, 0x00,         // LD HL,002Ch: up to INIR's own bytes
        0x01, 0x98, 0x10,         // LD BC,1098h
        0xED, 0xB2,               // INIR at 0030h, overwriting itself
        0x76,                     // HALT
    };
    auto direct = std::make_unique<TestMachine>();
    auto plain = std::make_unique<TestMachine>();
    direct->UseDirectPorts();
    for (TestMachine* t : {direct.get(), plain.get()}) {
        t->Poke(0x0000, program);
        for (int i = 0; i < 256; ++i) t->memory[0x8000 + i] = static_cast<uint8_t>(i * 7);
        t->inputCount = 0;
        RunSlicesOf77(*t, 120);
    }
    ExpectSameRun(*direct, *plain);
    EXPECT_GT(direct->directAccesses, 256 + 3 + 0x30);
    EXPECT_EQ(plain->directAccesses, 0);
    EXPECT_EQ(direct->cpu.regs.Halted, 1);
}

// OUTIs as programs stream a screen, unrolled or in a loop of JP NZ or JR
// NZ back onto them: after the first OUTI to a direct port they run in one
// loop, which ends at a slice end, at the 8 KB window's end (the unrolled run
// crosses 2000h), when B reaches zero, at another instruction and at a port
// of the port map, and reads (HL) at FFFFh through the bus.
TEST(Z80DirectPorts, OutiStreamsAsInstructionByInstruction) {
    auto direct = std::make_unique<TestMachine>();
    auto plain = std::make_unique<TestMachine>();
    direct->UseDirectPorts();
    for (TestMachine* t : {direct.get(), plain.get()}) {
        t->Poke(0x0000, {0xC3, 0xC0, 0x1F});              // JP 1FC0h
        t->Poke(0x1FC0, {0x21, 0xF0, 0xFF,                // LD HL,FFF0h
                         0x01, 0x98, 0x05});              // LD BC,0598h
        uint16_t at = 0x1FC6;
        for (int i = 0; i < 60; ++i, at += 2) t->Poke(at, {0xED, 0xA3});   // OUTI x 60
        ASSERT_EQ(at, 0x203E);
        t->Poke(at, {0xED, 0xAB, 0xED, 0xA3,              // OUTD, OUTI
                     0x21, 0x00, 0x80,                    // LD HL,8000h
                     0x06, 0x00,                          // LD B,0: 256 bytes
                     0xED, 0xA3, 0xC2, 0x47, 0x20,        // 2047h: OUTI, JP NZ,2047h
                     0x06, 0x21,                          // LD B,21h
                     0xED, 0xA3, 0x20, 0xFC,              // OUTI, JR NZ,$-2
                     0x0E, 0xA0, 0x06, 0x03,              // LD C,A0h (the port map), LD B,3
                     0xED, 0xA3, 0xC2, 0x56, 0x20,        // 2056h: OUTI, JP NZ,2056h
                     0x76});                              // HALT
        for (int i = 0; i < 0x10000 - 0xFFF0; ++i) t->memory[0xFFF0 + i] = static_cast<uint8_t>(i * 13 + 1);
        for (int i = 0; i < 0x200; ++i) t->memory[0x8000 + i] = static_cast<uint8_t>(i * 5 + 3);
        RunSlicesOf77(*t, 200);
    }
    ExpectSameRun(*direct, *plain);
    EXPECT_GE(direct->directAccesses, 62 + 256 + 0x21);
    EXPECT_EQ(plain->directAccesses, 0);
    EXPECT_EQ(direct->cpu.regs.Halted, 1);
    EXPECT_EQ(direct->portWrites.size(), 62u + 256 + 0x21 + 3);
}

// Interrupts every tenth slice wake a program that waits in HALT: the slices
// the processor stays halted are repeated at the slice end by RunSlices, all
// the quiet ones between two interrupts at once where the machine passes
// them, and one slice at a time by RunSlice.
TEST(Z80DirectPorts, HaltRepeatedAtTheSliceEndCountsAsInTheRunLoop) {
    auto tick = [](void* context) {
        TestMachine& t = *static_cast<TestMachine*>(context);
        return ++t.lineTicks % 10 == 0 ? 0xFF : IrqNone;
    };
    const std::initializer_list<uint8_t> program = {
        0xED, 0x56,   // IM 1
        0xFB,         // EI
        0x76,         // HALT
        0x18, 0xFD,   // JR back to the HALT
    };
    const std::initializer_list<uint8_t> handler = {0x14, 0xFB, 0xED, 0x4D};   // INC D; EI; RETI
    static constexpr int Slices = 95;
    auto together = std::make_unique<TestMachine>();
    auto passed = std::make_unique<TestMachine>();
    auto one = std::make_unique<TestMachine>();
    for (TestMachine* t : {together.get(), passed.get(), one.get()}) {
        t->Poke(0x0000, program);
        t->Poke(0x0038, handler);
        t->cpu.bus.LineTick = tick;
        t->cpu.TickPeriod = 77;
        t->cpu.CycleCounter = 77;
    }
    for (int i = 0; i < Slices; ++i) RunSlice(one->cpu);
    const Z80SliceEnd sliceEnd = [](void* context) {
        TestMachine& t = *static_cast<TestMachine*>(context);
        RaiseInterrupt(t.cpu, t.cpu.bus.LineTick(context));
        if (t.lineTicks == Slices) t.cpu.RunFlag = 0;
    };
    RunSlices(together->cpu, sliceEnd, together.get());
    // The slice ends before the next interrupt or the last one are quiet.
    static uint32_t slicesPassed = 0;
    slicesPassed = 0;
    RunSlices(passed->cpu, sliceEnd, passed.get(), [](void* context) {
        TestMachine& t = *static_cast<TestMachine*>(context);
        const int next = std::min((t.lineTicks / 10 + 1) * 10, Slices);
        const int quiet = std::max(next - t.lineTicks - 1, 0);
        t.lineTicks += quiet;
        slicesPassed += uint32_t(quiet);
        return uint32_t(quiet);
    });
    for (const TestMachine* t : {together.get(), passed.get()}) {
        ExpectSameRun(*t, *one);
        EXPECT_EQ(t->cpu.regs.DE.b.h, Slices / 10);
        EXPECT_EQ(t->cpu.regs.Halted, 1);
    }
    EXPECT_GT(slicesPassed, uint32_t(Slices / 2));
}
