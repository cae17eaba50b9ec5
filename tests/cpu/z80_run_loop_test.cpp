// SPDX-License-Identifier: GPL-3.0-or-later
// The run loop, interrupts and the memory access kinds of the Z80 core.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tests/cpu/z80_test_machine.h"

namespace {

constexpr uint8_t Nop = 0x00, Halt = 0x76, Di = 0xF3, Ei = 0xFB;

// Memory defaults to NOPs and PC to 0000h.
std::unique_ptr<TestMachine> MakeMachine() {
    return std::make_unique<TestMachine>();
}

// 3 minus the 11 cycles of PUSH BC is -8, and adding 77 gives 69; one instruction and one tick.
TEST(Z80RunLoop, OvershootIsCarriedIntoTheNextSlice) {
    auto t = MakeMachine();
    t->Poke(0x0000, {0xC5});   // PUSH BC: 11 cycles
    t->cpu.TickPeriod = 77;
    t->cpu.CycleCounter = 3;
    RunSlice(t->cpu);
    EXPECT_EQ(t->cpu.CycleCounter, 69);
    EXPECT_EQ(t->lineTicks, 1);
    EXPECT_EQ(t->cpu.regs.PC.w, 0x0001);
}

// After 19 NOPs the counter is 77 - 76 = 1, which is still above zero. The 20th makes it -3, and
// -3 + 77 = 74.
TEST(Z80RunLoop, SlicesRunUntilTheBudgetIsSpent) {
    auto t = MakeMachine();   // memory of NOPs, 4 cycles each
    t->cpu.TickPeriod = 77;
    t->cpu.CycleCounter = 77;
    RunSlice(t->cpu);
    EXPECT_EQ(t->cpu.regs.PC.w, 20);   // 20 NOPs: 80 cycles
    EXPECT_EQ(t->cpu.CycleCounter, 77 - 3);
    EXPECT_EQ(t->cpu.InstructionCount, 20u);
}

// Reset zeroes the registers, sets SP to F000h and reloads the counter from TickPeriod.
TEST(Z80RunLoop, ResetPutsTheProcessorInItsStartState) {
    auto t = MakeMachine();
    Z80Cpu& c = t->cpu.regs;
    c.AF.w = c.PC.w = c.IX.w = c.AltHL.w = 0x1234;
    c.IFF1 = c.IFF2 = c.Halted = 1;
    c.IntMode = 2;
    c.I = 0x55;
    t->cpu.TickPeriod = 64;
    ResetCpu(t->cpu);
    EXPECT_EQ(c.AF.w, 0);
    EXPECT_EQ(c.PC.w, 0);
    EXPECT_EQ(c.IX.w, 0);
    EXPECT_EQ(c.AltHL.w, 0);
    EXPECT_EQ(c.SP.w, 0xF000);
    EXPECT_EQ(c.IFF1 | c.IFF2 | c.Halted | c.IntMode | c.I, 0);
    EXPECT_EQ(t->cpu.CycleCounter, 64);
}

TEST(Z80RunLoop, RunCpuEndsAfterTheSliceInWhichRunFlagIsCleared) {
    auto t = MakeMachine();
    // The replaced tick clears RunFlag on the third call and raises nothing, so exactly three
    // slices run.
    t->cpu.bus.LineTick = [](void* context) {
        auto& m = *static_cast<TestMachine*>(context);
        if (++m.lineTicks == 3) m.cpu.RunFlag = 0;
        return IrqNone;
    };
    t->cpu.TickPeriod = 8;   // two NOPs per slice
    t->cpu.CycleCounter = 8;
    // Three slices of two NOPs make the expected 6.
    EXPECT_EQ(RunCpu(t->cpu), 6);
    EXPECT_EQ(t->lineTicks, 3);
}

// HALT: the processor stays on the HALT opcode, one pass per slice, until an
// accepted interrupt steps past it.
TEST(Z80Interrupts, HaltWaitsForAnAcceptedInterrupt) {
    // iff1 goes into both flip-flops, and code is what each tick raises.
    struct Case { const char* name; int iff1; int code; uint16_t pc; int halted; };
    const Case cases[] = {
        {"interrupts off: halted for good", 0, 0xFF, 0x0100, 1},
        {"no request: still halted", 1, IrqNone, 0x0100, 1},
        {"request accepted: RST 38h", 1, 0xFF, 0x0038, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto t = MakeMachine();
        t->Poke(0x0100, {Halt});
        t->cpu.regs.PC.w = 0x0100;
        t->cpu.regs.IFF1 = t->cpu.regs.IFF2 = k.iff1;
        t->cpu.regs.IntMode = 1;
        t->cpu.regs.SP.w = 0x8000;
        t->lineTickCode = k.code;
        t->cpu.TickPeriod = 77;
        t->cpu.CycleCounter = 77;
        // At most five slices, stopping once PC leaves the HALT.
        for (int slice = 0; slice < 5 && t->cpu.regs.PC.w == 0x0100; ++slice) RunSlice(t->cpu);
        EXPECT_EQ(t->cpu.regs.PC.w, k.pc);
        EXPECT_EQ(t->cpu.regs.Halted, k.halted);
        // Accepted on the first tick: the pushed return address skips the HALT byte.
        if (k.pc == 0x0038) {
            EXPECT_EQ(t->Word(0x7FFE), 0x0101);   // returns past the HALT
            EXPECT_EQ(t->lineTicks, 1);
        } else {
            EXPECT_EQ(t->lineTicks, 5);
        }
    }
}

// The first slice charges HALT's 4 cycles, skips the remaining 73 to end at 0, and the tick adds
// 77.
TEST(Z80Interrupts, HaltEndsTheSliceAndIsChargedOncePerSlice) {
    auto t = MakeMachine();
    t->Poke(0x0000, {Halt});
    t->cpu.TickPeriod = 77;
    t->cpu.CycleCounter = 77;
    RunSlice(t->cpu);
    EXPECT_EQ(t->cpu.CycleCounter, 77);   // the rest of the slice skipped
    EXPECT_EQ(t->cpu.InstructionCount, 1u);
    t->cpu.CycleCounter = 2;   // a slice already overdrawn keeps its debt
    RunSlice(t->cpu);
    // An overdrawn counter is not raised to 0: 2 - 4 = -2, and -2 + 77 = 75.
    EXPECT_EQ(t->cpu.CycleCounter, 2 - 4 + 77);
}

// What each interrupt mode does with an accepted request of code FFh (the
// mode 2 table at I = 40h points to 1234h).
TEST(Z80Interrupts, AcceptedRequestPerMode) {
    // I = 40h with bus code FEh forms the mode 2 vector address 40FEh, which holds 1234h. Mode 0
    // turns CFh into RST 08h. Mode 2 charges no cycles here.
    struct Case { int mode; int code; uint16_t pc; int cycles; };
    const Case cases[] = {
        {0, 0xFF, 0x0038, 11},   // the bus byte FFh is RST 38h
        {0, 0xCF, 0x0008, 11},   // RST 08h
        {1, 0xFF, 0x0038, 11},
        {1, 0x10, 0x0038, 11},   // mode 1 ignores the bus byte
        {2, 0xFE, 0x1234, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode * 1000 + k.code);
        auto t = MakeMachine();
        Z80Cpu& c = t->cpu.regs;
        t->Poke(0x40FE, {0x34, 0x12});
        c.I = 0x40;
        c.IntMode = k.mode;
        c.IFF1 = c.IFF2 = 1;
        c.PC.w = 0x0200;
        c.SP.w = 0x9000;
        c.RCounter = 7;
        t->cpu.CycleCounter = 100;
        RaiseInterrupt(t->cpu, k.code);
        EXPECT_EQ(c.PC.w, k.pc);
        // The return address 0200h is pushed at 8FFEh.
        EXPECT_EQ(t->Word(0x8FFE), 0x0200);
        EXPECT_EQ(c.SP.w, 0x8FFE);
        EXPECT_EQ(c.IFF1, 0);
        EXPECT_EQ(c.IFF2, 1);   // LD A,I still reports interrupts on
        EXPECT_EQ(100 - t->cpu.CycleCounter, k.cycles);
        // Accepting a request adds no fetch to R.
        EXPECT_EQ(c.RCounter, 7u);
    }
}

TEST(Z80Interrupts, RequestsAreIgnoredWhileDisabledOrAbsent) {
    auto t = MakeMachine();
    Z80Cpu& c = t->cpu.regs;
    c.PC.w = 0x0200;
    c.SP.w = 0x9000;
    c.IntMode = 1;
    // The first request is refused because IFF1 is 0; the second carries IrqNone. Neither may push
    // or jump.
    RaiseInterrupt(t->cpu, 0xFF);   // IFF1 = 0
    c.IFF1 = 1;
    RaiseInterrupt(t->cpu, IrqNone);
    EXPECT_EQ(c.PC.w, 0x0200);
    EXPECT_EQ(c.SP.w, 0x9000);
    EXPECT_EQ(c.IFF1, 1);
}

// After reset the mode is 0, so the bus byte FFh acts as RST 38h and costs 11 cycles.
TEST(Z80Interrupts, ResetStateAcceptsFFhAsRst38h) {
    auto t = MakeMachine();
    ResetCpu(t->cpu);
    t->cpu.regs.IFF1 = 1;
    t->cpu.CycleCounter = 50;
    RaiseInterrupt(t->cpu, 0xFF);
    EXPECT_EQ(t->cpu.regs.IntMode, 0);
    EXPECT_EQ(t->cpu.regs.PC.w, 0x0038);
    EXPECT_EQ(t->cpu.CycleCounter, 50 - 11);
}

// EI runs the instruction after it as part of itself, then takes a request
// still pending.
TEST(Z80Interrupts, EiTakesAPendingRequestAfterTheNextInstruction) {
    // The counter of 1 makes EI the only instruction the slice starts; its follower runs inside
    // the same step.
    struct Case { const char* name; int iff1; uint8_t follower; int pending; uint16_t pc; };
    const Case cases[] = {
        {"EI; NOP with a request pending", 0, Nop, 0xFF, 0x0038},
        {"EI; DI with a request pending", 0, Di, 0xFF, 0x0002},
        {"EI; NOP with no request", 0, Nop, IrqNone, 0x0002},
        {"EI while enabled executes nothing more", 1, Nop, 0xFF, 0x0001},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto t = MakeMachine();
        t->Poke(0x0000, {Ei, k.follower});
        t->cpu.regs.IFF1 = k.iff1;
        t->cpu.regs.IntMode = 1;
        t->cpu.regs.SP.w = 0x8000;
        t->pendingIrq = k.pending;
        t->cpu.TickPeriod = 0;
        t->cpu.CycleCounter = 1;
        // With EI; DI the follower clears both flip-flops, so the pending request is left and PC
        // stops at 0002h.
        RunSlice(t->cpu);
        EXPECT_EQ(t->cpu.regs.PC.w, k.pc);
        if (k.pc == 0x0038) {
            EXPECT_EQ(t->Word(0x7FFE), 0x0002);
        }
        EXPECT_EQ(t->cpu.regs.IFF2, k.follower == Di ? 0 : 1);
    }
}

// First slice: two NOPs use 8 cycles, and the tick's request is refused because IFF1 is 0. Second
// slice: EI; NOP, then the still-pending request, with return address 0004h.
TEST(Z80Interrupts, RequestRefusedAtATickIsTakenByTheNextEi) {
    auto t = MakeMachine();
    t->Poke(0x0000, {Nop, Nop, Ei, Nop, Nop});
    t->cpu.regs.IntMode = 1;
    t->cpu.regs.SP.w = 0x8000;
    t->lineTickCode = 0xFF;
    t->pendingIrq = 0xFF;
    t->cpu.TickPeriod = 8;
    t->cpu.CycleCounter = 8;
    RunSlice(t->cpu);   // two NOPs, then a refused request
    EXPECT_EQ(t->cpu.regs.PC.w, 0x0002);
    RunSlice(t->cpu);   // EI; NOP, and the pending request
    EXPECT_EQ(t->cpu.regs.PC.w, 0x0038);
    EXPECT_EQ(t->Word(0x7FFE), 0x0004);
}

TEST(Z80Interrupts, LdAIReportsIff2AfterAcceptance) {
    auto t = MakeMachine();
    t->Poke(0x0038, {0xED, 0x57});   // LD A,I
    t->cpu.regs.IFF1 = t->cpu.regs.IFF2 = 1;
    t->cpu.regs.IntMode = 1;
    t->cpu.regs.SP.w = 0x8000;
    RaiseInterrupt(t->cpu, 0xFF);
    t->Step();
    EXPECT_EQ(t->cpu.regs.AF.b.l & FlagPV, FlagPV);
}

// The return address 1234h is popped from 8000h. ED 45h and ED 55h both copy IFF2 into IFF1, while
// RETI leaves IFF1 at 0.
TEST(Z80Interrupts, ReturnsFromInterrupt) {
    struct Case { const char* name; uint8_t op; int iff2; int iff1; };
    const Case cases[] = {
        {"RETI leaves IFF1 alone", 0x4D, 1, 0},
        {"RETN copies IFF2", 0x45, 1, 1},
        {"RETN copies a clear IFF2", 0x55, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto t = MakeMachine();
        t->Poke(0x0000, {0xED, k.op});
        t->Poke(0x8000, {0x34, 0x12});
        t->cpu.regs.SP.w = 0x8000;
        t->cpu.regs.IFF2 = k.iff2;
        EXPECT_EQ(t->Step(), 14);
        EXPECT_EQ(t->cpu.regs.PC.w, 0x1234);
        EXPECT_EQ(t->cpu.regs.IFF1, k.iff1);
    }
}

// IM 2 at vector FFFFh: the low byte comes from the sub-slot register, the
// high byte from address 0000h.
TEST(Z80MemoryAccess, Im2VectorAtFFFFhReadsTheSubslotRegister) {
    // Vector address FFFFh comes from I = FFh and bus byte FFh. The low byte 5Ah comes from the
    // sub-slot register, not the 11h in memory, and the high byte 12h from 0000h, giving 125Ah.
    auto t = MakeMachine();
    t->Poke(0xFFFF, {0x11});
    t->Poke(0x0000, {0x12});
    t->subslotRegister = 0x5A;
    t->cpu.regs.I = 0xFF;
    t->cpu.regs.IntMode = 2;
    t->cpu.regs.IFF1 = 1;
    t->cpu.regs.SP.w = 0x8000;
    RaiseInterrupt(t->cpu, 0xFF);
    EXPECT_EQ(t->cpu.regs.PC.w, 0x125A);
}

// Stack accesses go straight through the page table, whatever the page holds.
TEST(Z80MemoryAccess, PushWritesThroughThePageTable) {
    // Both buffers live outside the loop, so what each case writes stays. Window 0 shows rom, and
    // windows 4 and 5 both show empty.
    uint8_t rom[0x2000] = {};
    uint8_t empty[0x2000] = {};
    struct Case { const char* name; uint16_t sp; };
    const Case cases[] = {{"into a ROM page", 0x0102}, {"into the shared empty page", 0x8102},
                          {"at the top of memory", 0x0000}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto t = MakeMachine();
        t->cpu.bus.PageTable[0] = rom;
        t->cpu.bus.PageTable[4] = t->cpu.bus.PageTable[5] = empty;
        t->Poke(0x4000, {0xC5});   // PUSH BC
        t->cpu.regs.PC.w = 0x4000;
        t->cpu.regs.BC.w = 0xBEEF;
        // SP 0102h pushes into rom at 0100h; 8102h into empty at offset 100h; 0000h wraps to
        // FFFEh.
        t->cpu.regs.SP.w = k.sp;
        t->Step();
        uint16_t sp = t->cpu.regs.SP.w;
        uint8_t* page = t->cpu.bus.PageTable[sp >> 13];
        EXPECT_EQ(page[sp & 0x1FFF], 0xEF);
        // The push bytes went straight into the page, not through the write function.
        EXPECT_TRUE(t->writes.empty());
    }
    EXPECT_EQ(rom[0x0100], 0xEF);
    EXPECT_EQ(rom[0x0101], 0xBE);
    // The empty page is shared: what was pushed in one unmapped page reads
    // back in the other.
    auto t = MakeMachine();
    // The second case left EFh at offset 100h of empty, and A100h is window 5 at that offset.
    t->cpu.bus.PageTable[4] = t->cpu.bus.PageTable[5] = empty;
    t->Poke(0x0000, {0x3A, 0x00, 0xA1});   // LD A,(A100h)
    t->Step();
    EXPECT_EQ(t->cpu.regs.AF.b.h, 0xEF);
}

// From SP = 0001h, PUSH stores the high byte at 0000h and the low byte at FFFFh; POP reads them
// back and restores SP.
TEST(Z80MemoryAccess, PushAndPopWrapAtTheTopOfMemory) {
    auto t = MakeMachine();
    t->Poke(0x0000, {0xC5, 0xD1});   // PUSH BC; POP DE
    t->cpu.regs.BC.w = 0x1234;
    t->cpu.regs.SP.w = 0x0001;
    t->Step();
    EXPECT_EQ(t->memory[0xFFFF], 0x34);
    EXPECT_EQ(t->memory[0x0000], 0x12);
    t->Step();
    EXPECT_EQ(t->cpu.regs.DE.w, 0x1234);
    EXPECT_EQ(t->cpu.regs.SP.w, 0x0001);
}

// At SP = FFFFh, EX (SP),HL is a data access and meets the sub-slot register;
// POP HL is a stack access and reads memory.
TEST(Z80MemoryAccess, ExSpHlAndPopHlAtFFFFh) {
    struct Case { const char* name; uint8_t op; uint16_t hl; bool writes; };
    const Case cases[] = {{"EX (SP),HL", 0xE3, 0x125A, true}, {"POP HL", 0xE1, 0x1211, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto t = MakeMachine();
        t->Poke(0x4000, {k.op});
        t->Poke(0xFFFF, {0x11});
        t->Poke(0x0000, {0x12});
        t->cpu.regs.PC.w = 0x4000;
        t->cpu.regs.SP.w = 0xFFFF;
        t->cpu.regs.HL.w = 0xABCD;
        t->Step();
        EXPECT_EQ(t->cpu.regs.HL.w, k.hl);
        if (k.writes) {
            ASSERT_EQ(t->writes.size(), 2u);
            EXPECT_EQ(t->writes[0].address, 0xFFFF);
            EXPECT_EQ(t->writes[0].value, 0xCD);
            EXPECT_EQ(t->writes[1].address, 0x0000);
            EXPECT_EQ(t->writes[1].value, 0xAB);
        } else {
            EXPECT_TRUE(t->writes.empty());
        }
    }
}

// Both bytes go through the write function, the second wrapping to 0000h.
TEST(Z80MemoryAccess, WordWriteAtFFFFhWrapsThroughWriteMemory) {
    auto t = MakeMachine();
    t->Poke(0x4000, {0x22, 0xFF, 0xFF});   // LD (FFFFh),HL
    t->cpu.regs.PC.w = 0x4000;
    t->cpu.regs.HL.w = 0x1234;
    t->Step();
    ASSERT_EQ(t->writes.size(), 2u);
    EXPECT_EQ(t->writes[0].address, 0xFFFF);
    EXPECT_EQ(t->writes[0].value, 0x34);
    EXPECT_EQ(t->writes[1].address, 0x0000);
    EXPECT_EQ(t->writes[1].value, 0x12);
}

// Each form addresses FFFFh: IX = 0 plus displacement FFh (-1) is FFFFh. Each must read 5Ah, not
// the 11h poked there.
TEST(Z80MemoryAccess, DataReadsOfFFFFhGoToTheSubslotRegister) {
    struct Case { const char* name; std::initializer_list<uint8_t> code; };
    const Case cases[] = {
        {"LD A,(nn)", {0x3A, 0xFF, 0xFF}},
        {"LD A,(HL)", {0x7E}},
        {"LD A,(IX+d)", {0xDD, 0x7E, 0xFF}},
        {"LD A,(DE)", {0x1A}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto t = MakeMachine();
        t->Poke(0x4000, k.code);
        t->Poke(0xFFFF, {0x11});
        t->cpu.regs.PC.w = 0x4000;
        t->cpu.regs.HL.w = t->cpu.regs.DE.w = 0xFFFF;
        t->cpu.regs.IX.w = 0x0000;
        t->Step();
        EXPECT_EQ(t->cpu.regs.AF.b.h, 0x5A);
    }
}

// An instruction or operand crossing the top of memory continues at 0000h,
// fetched from memory (not from the sub-slot register).
TEST(Z80MemoryAccess, ProgramCounterWraps) {
    // LD HL,nn at FFFEh takes 78h from FFFFh as an operand fetch and 56h from 0000h. JR 20h from
    // FFF0h lands at FFF2h + 20h, which wraps to 0012h.
    struct Case { const char* name; uint16_t start; std::initializer_list<uint8_t> code; uint16_t pc; uint16_t hl; };
    const Case cases[] = {
        {"operand at 0000h", 0xFFFF, {0x21, 0x34, 0x12}, 0x0002, 0x1234},
        {"opcode at FFFFh", 0xFFFE, {0x21, 0x78, 0x56}, 0x0001, 0x5678},
        {"JR forward across the top", 0xFFF0, {0x18, 0x20}, 0x0012, 0x0000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto t = MakeMachine();
        t->Poke(k.start, k.code);
        t->cpu.regs.PC.w = k.start;
        t->Step();
        EXPECT_EQ(t->cpu.regs.PC.w, k.pc);
        EXPECT_EQ(t->cpu.regs.HL.w, k.hl);
    }
}

// A word at 3FFFh has its low byte in window 1 and its high byte in window 2,
// which need not be neighbours in host memory: here a guard lies between them.
TEST(Z80MemoryAccess, WordsAcrossTwoWindowsTakeOneByteFromEach) {
    // The guard between the windows is filled with EEh, so reading two neighbouring host bytes
    // across it would show EEh instead of 12h.
    struct Windows {
        uint8_t low[0x2000];
        uint8_t guard[16];
        uint8_t high[0x2000];
    };
    enum Result { Stored, IntoDe, IntoHl, IntoPc };
    struct Case { const char* name; uint16_t pc; std::initializer_list<uint8_t> code; uint16_t sp; Result result; };
    const Case cases[] = {
        {"PUSH BC", 0x0000, {0xC5}, 0x4001, Stored},
        {"POP DE", 0x0000, {0xD1}, 0x3FFF, IntoDe},
        {"LD HL,(3FFFh)", 0x0000, {0x2A, 0xFF, 0x3F}, 0xF000, IntoHl},
        {"LD (3FFFh),HL", 0x0000, {0x22, 0xFF, 0x3F}, 0xF000, Stored},
        {"JP nn with nn at 3FFFh", 0x3FFE, {0xC3}, 0xF000, IntoPc},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto w = std::make_unique<Windows>();
        std::memset(w->guard, 0xEE, sizeof w->guard);
        w->low[0x1FFF] = 0x34;
        w->high[0x0000] = 0x12;
        auto t = MakeMachine();
        // Reading and writing both go to the test's buffers, so low covers 2000h–3FFFh and high
        // covers 4000h–5FFFh.
        t->cpu.bus.PageTable[1] = t->cpu.bus.WritePage[1] = w->low;
        t->cpu.bus.PageTable[2] = t->cpu.bus.WritePage[2] = w->high;
        // For JP the opcode sits at 3FFEh, inside low. Only C3h is copied there, since its operand
        // 34h, 12h is already at 3FFFh and 4000h.
        if (k.pc == 0x3FFE) std::memcpy(&w->low[0x1FFE], k.code.begin(), k.code.size());
        else t->Poke(k.pc, k.code);
        t->cpu.regs.PC.w = k.pc;
        // SP 4001h makes PUSH store at 3FFFh and 4000h, and POP from 3FFFh reads across the same
        // seam.
        t->cpu.regs.SP.w = k.sp;
        t->cpu.regs.BC.w = t->cpu.regs.DE.w = t->cpu.regs.HL.w = 0xBEEF;
        t->Step();
        switch (k.result) {
        case Stored: EXPECT_EQ(w->low[0x1FFF] | w->high[0] << 8, 0xBEEF); break;
        case IntoDe: EXPECT_EQ(t->cpu.regs.DE.w, 0x1234); break;
        case IntoHl: EXPECT_EQ(t->cpu.regs.HL.w, 0x1234); break;
        case IntoPc: EXPECT_EQ(t->cpu.regs.PC.w, 0x1234); break;
        }
        // No access may have touched the guard.
        EXPECT_EQ(w->guard[0], 0xEE);
    }
}

// A port write or a mapper write may show another block in the window the
// program runs in: the next instruction, in the same slice, comes from it.
TEST(Z80MemoryAccess, InstructionAfterASwitchOfItsOwnWindowComesFromTheNewBlock) {
    struct Case { const char* name; std::initializer_list<uint8_t> code; };
    const Case cases[] = {{"OUT (A8h),A", {0xD3, 0xA8}}, {"LD (0000h),A", {0x32, 0x00, 0x00}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto t = MakeMachine();
        std::vector<uint8_t> other(0x2000);
        const size_t next = k.code.size();
        t->Poke(0x0000, k.code);
        t->Poke(static_cast<uint16_t>(next), {0x3E, 0x11});   // LD A,11h
        other[next] = 0x3E;                                    // LD A,22h
        other[next + 1] = 0x22;
        t->switchTo = other.data();
        // OUT (11) leaves 3 of 14, and LD (nn),A (13) leaves 1, so the following LD A,n still runs
        // in the same slice.
        t->RunCycles(14);   // both instructions in one slice
        EXPECT_EQ(t->cpu.regs.PC.w, next + 2);
        EXPECT_EQ(t->cpu.regs.AF.b.h, 0x22);
    }
}

// A device that stamps its accesses reads the cycle counter of the
// instruction, charged before it runs, in the middle of a slice.
TEST(Z80MemoryAccess, BusFunctionsSeeTheCycleCounterOfTheInstruction) {
    // Each expected value is the budget minus every charge so far, the current instruction
    // included: 40 - 4 for the NOP - 11 for the OUT gives 25. OTIR's first repetition costs 21 and
    // its last costs 16.
    struct Case { const char* name; std::initializer_list<uint8_t> code; int32_t seen; };
    const Case cases[] = {
        {"OUT (n),A after NOP", {0x00, 0xD3, 0x98}, 40 - 4 - 11},
        {"IN A,(n) after NOP", {0x00, 0xDB, 0x98}, 40 - 4 - 11},
        {"LD (8000h),A after NOP", {0x00, 0x32, 0x00, 0x80}, 40 - 4 - 13},
        {"OTIR's second step", {0xED, 0xB3}, 40 - 21 - 16},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto t = MakeMachine();
        t->Poke(0x0000, k.code);
        t->cpu.regs.BC.w = 0x0298;
        t->RunCycles(40);
        ASSERT_GE(t->busCycleCounters.size(), 1u);
        EXPECT_EQ(t->busCycleCounters.back(), k.seen);
    }
}

// The adjustment applies only to the processor passed in: its NOP costs 5, while the other
// machine's still costs 4.
TEST(Z80CycleTables, AdjustingOneProcessorLeavesOthersAlone) {
    auto adjusted = MakeMachine();
    auto plain = MakeMachine();
    AdjustCycleTables(adjusted->cpu, 1);
    EXPECT_EQ(adjusted->Step(), 5);
    EXPECT_EQ(plain->Step(), 4);
}

// Instruction costs in cycles, as the Z80 has them and with the MSX's M1 wait
// state added: the cycles from the start of the code until PC reaches `end`.
TEST(Z80CycleTables, CostsBeforeAndAfterTheM1Adjustment) {
    struct Case {
        const char* name;
        std::initializer_list<uint8_t> code;
        uint16_t bc;
        uint8_t f;
        uint16_t end;
        int plain, adjusted;
    };
    const Case cases[] = {
        {"NOP", {0x00}, 0, 0, 0x4001, 4, 5},
        {"JR e taken", {0x18, 0xFE}, 0, 0, 0x4000, 12, 13},
        {"JR NZ not taken", {0x20, 0xFE}, 0, FlagZ, 0x4002, 7, 8},
        {"DJNZ taken", {0x10, 0xFE}, 0x0200, 0, 0x4000, 13, 14},
        {"CALL nn", {0xCD, 0x00, 0x50}, 0, 0, 0x5000, 17, 18},
        {"CALL Z not taken", {0xCC, 0x00, 0x50}, 0, 0, 0x4003, 10, 11},
        {"RET", {0xC9}, 0, 0, 0x0000, 10, 11},
        {"RET Z taken", {0xC8}, 0, FlagZ, 0x0000, 11, 12},
        {"RET Z not taken", {0xC8}, 0, 0, 0x4001, 5, 6},
        {"RLC B", {0xCB, 0x00}, 0, 0, 0x4002, 8, 10},
        {"BIT 0,(HL)", {0xCB, 0x46}, 0, 0, 0x4002, 12, 14},
        {"SET 0,(HL)", {0xCB, 0xC6}, 0, 0, 0x4002, 15, 17},
        {"NEG", {0xED, 0x44}, 0, 0, 0x4002, 8, 10},
        {"LDIR repeating", {0xED, 0xB0}, 0x0002, 0, 0x4000, 21, 23},
        {"LDIR last step", {0xED, 0xB0}, 0x0001, 0, 0x4002, 16, 18},
        {"ED no-operation", {0xED, 0x00}, 0, 0, 0x4002, 0, 2},
        {"ADD IX,BC", {0xDD, 0x09}, 0, 0, 0x4002, 15, 17},
        {"LD B,IYh", {0xFD, 0x44}, 0, 0, 0x4002, 9, 11},
        {"EX (SP),IX", {0xDD, 0xE3}, 0, 0, 0x4002, 23, 25},
        {"DD dropped before NOP", {0xDD, 0x00}, 0, 0, 0x4002, 4, 7},
        {"BIT 0,(IX+d)", {0xDD, 0xCB, 0x01, 0x46}, 0, 0, 0x4004, 20, 22},
        {"RLC (IY+d)", {0xFD, 0xCB, 0x01, 0x06}, 0, 0, 0x4004, 23, 25},
        {"DD CB register-copy form", {0xDD, 0xCB, 0x01, 0x00}, 0, 0, 0x4004, 0, 2},
    };
    for (const Case& k : cases) {
        for (int adjust = 0; adjust <= 1; ++adjust) {
            SCOPED_TRACE(std::string(k.name) + (adjust ? " adjusted" : ""));
            auto t = MakeMachine();
            if (adjust) AdjustCycleTables(t->cpu, 1);
            t->Poke(0x4000, k.code);
            t->cpu.regs.PC.w = 0x4000;
            t->cpu.regs.SP.w = 0x8000;
            t->cpu.regs.BC.w = k.bc;
            t->cpu.regs.AF.b.l = k.f;
            t->cpu.regs.HL.w = t->cpu.regs.DE.w = 0x9000;
            int cycles = 0;
            // The first step always runs, because a case's end may equal its start (JR taken, LDIR
            // repeating). Later steps stop at end, and four is the limit.
            for (int steps = 0; steps < 4 && (steps == 0 || t->cpu.regs.PC.w != k.end); ++steps)
                cycles += t->Step();
            EXPECT_EQ(t->cpu.regs.PC.w, k.end);
            EXPECT_EQ(cycles, adjust ? k.adjusted : k.plain);
        }
    }
}

}  // namespace
