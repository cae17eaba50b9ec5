// SPDX-License-Identifier: GPL-3.0-or-later
// Instruction results where this processor makes its own choices: flags bits
// 5 and 3, DAA, BIT, the undocumented forms, the block instructions, the R
// register and the trap opcode.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tests/cpu/z80_test_machine.h"

namespace {

// A fresh machine with the code at 4000h, PC at its start and SP at 8000h, which stays clear of
// the code.
std::unique_ptr<TestMachine> MachineWith(std::initializer_list<uint8_t> code) {
    auto t = std::make_unique<TestMachine>();
    t->Poke(0x4000, code);
    t->cpu.regs.PC.w = 0x4000;
    t->cpu.regs.SP.w = 0x8000;
    return t;
}

// One instruction on A and F: the accumulator and flags it leaves.
TEST(Z80Flags, AccumulatorResults) {
    // Only A, F and B are seeded. For example, ADD A,B with 0Fh + 01h gives 10h and sets only H
    // (10h), because the carry left bit 3.
    struct Case {
        const char* name;
        std::initializer_list<uint8_t> code;
        uint8_t a, f, b;
        uint8_t wantA, wantF;
    };
    const Case cases[] = {
        {"ADD A,B half carry", {0x80}, 0x0F, 0x00, 0x01, 0x10, 0x10},
        {"ADD A,B overflow and carry", {0x80}, 0x80, 0x00, 0x80, 0x00, 0x45},
        {"ADC A,B with carry in", {0x88}, 0x7F, 0x01, 0x00, 0x80, 0x94},
        {"SUB B borrow", {0x90}, 0x00, 0x00, 0x01, 0xFF, 0x93},
        {"SBC A,B with borrow in", {0x98}, 0x80, 0x01, 0x00, 0x7F, 0x16},
        {"CP n leaves bits 5 and 3 at 0", {0xFE, 0x28}, 0x28, 0xFF, 0x00, 0x28, 0x42},
        {"CP n with borrow", {0xFE, 0xFF}, 0x00, 0x28, 0x00, 0x00, 0x13},
        {"AND B", {0xA0}, 0xF0, 0xFF, 0x3C, 0x30, 0x14},
        {"XOR A", {0xAF}, 0x5A, 0xFF, 0x00, 0x00, 0x44},
        {"OR B sign", {0xB0}, 0x80, 0x01, 0x01, 0x81, 0x84},
        {"INC A keeps C", {0x3C}, 0x7F, 0x29, 0x00, 0x80, 0x95},
        {"DEC A keeps C", {0x3D}, 0x00, 0x01, 0x00, 0xFF, 0x93},
        {"NEG of 80h", {0xED, 0x44}, 0x80, 0x00, 0x00, 0x80, 0x87},
        {"SCF keeps S, Z, P/V and bits 5 and 3", {0x37}, 0x00, 0xFF, 0x00, 0x00, 0xED},
        {"CCF moves C into H", {0x3F}, 0x00, 0x29, 0x00, 0x00, 0x38},
        {"CPL", {0x2F}, 0x5A, 0x00, 0x00, 0xA5, 0x12},
        {"RLCA keeps bits 5 and 3", {0x07}, 0x80, 0xFF, 0x00, 0x01, 0xED},
        {"RRA through carry", {0x1F}, 0x01, 0x00, 0x00, 0x00, 0x01},
        {"DAA after an addition past 99", {0x27}, 0x9A, 0x00, 0x00, 0x00, 0x55},
        {"DAA copies bits 5 and 3 of the result", {0x27}, 0x28, 0x00, 0x00, 0x28, 0x2C},
        {"DAA after a subtraction", {0x27}, 0x0F, 0x02, 0x00, 0x09, 0x0E},
        {"BIT 7,A of 80h", {0xCB, 0x7F}, 0x80, 0x01, 0x00, 0x80, 0x91},
        {"BIT 7,A of 00h", {0xCB, 0x7F}, 0x00, 0x00, 0x00, 0x00, 0x50},
        {"BIT 0,B of 01h clears P/V, N and bits 5 and 3", {0xCB, 0x40}, 0x00, 0xEE, 0x01, 0x00, 0x10},
        {"LD A,I", {0xED, 0x57}, 0x00, 0x01, 0x00, 0x00, 0x41},
        {"IN A,(n) sets no flags", {0xDB, 0x10}, 0x77, 0xA5, 0x00, 0x77, 0xA5},
    };
    // Each case gets a fresh machine, runs exactly one instruction and compares A and the whole of
    // F, bits 5 and 3 included.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto t = MachineWith(k.code);
        t->cpu.regs.AF.b.h = k.a;
        t->cpu.regs.AF.b.l = k.f;
        t->cpu.regs.BC.b.h = k.b;
        t->Step();
        EXPECT_EQ(t->cpu.regs.AF.b.h, k.wantA);
        EXPECT_EQ(t->cpu.regs.AF.b.l, k.wantF);
    }
}

// Worked case: ADD HL,DE of 0FFFh + 1 carries out of bit 11, so H is set. With EDh coming in, S, Z
// and P/V survive (C4h), giving D4h.
TEST(Z80Flags, SixteenBitArithmetic) {
    struct Case {
        const char* name;
        std::initializer_list<uint8_t> code;
        uint16_t hl, de;
        uint8_t f;
        uint16_t wantHl;
        uint8_t wantF;
    };
    const Case cases[] = {
        {"ADD HL,DE keeps S, Z, P/V, clears bits 5 and 3", {0x19}, 0x0FFF, 0x0001, 0xED, 0x1000, 0xD4},
        {"ADD HL,DE carry", {0x19}, 0xFFFF, 0x0001, 0x00, 0x0000, 0x11},
        {"ADC HL,DE overflow", {0xED, 0x5A}, 0x7FFF, 0x0000, 0x01, 0x8000, 0x94},
        {"SBC HL,DE zero", {0xED, 0x52}, 0x1234, 0x1233, 0x01, 0x0000, 0x42},
        {"SBC HL,DE borrow", {0xED, 0x52}, 0x0000, 0x0001, 0x00, 0xFFFF, 0x93},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto t = MachineWith(k.code);
        t->cpu.regs.HL.w = k.hl;
        t->cpu.regs.DE.w = k.de;
        t->cpu.regs.AF.b.l = k.f;
        t->Step();
        EXPECT_EQ(t->cpu.regs.HL.w, k.wantHl);
        EXPECT_EQ(t->cpu.regs.AF.b.l, k.wantF);
    }
}

// DAA for every accumulator and every C, H, N against the results recorded in
// daaoutput.txt ("N n C c H h AA" before, the same after).
TEST(Z80Flags, DaaMatchesTheRecordedResults) {
    // The data directory comes from the TAVO_TEST_DATA macro given at build time.
    std::ifstream in(std::string(TAVO_TEST_DATA) + "/z80/daaoutput.txt");
    // ASSERT ends the test at once, so a missing file fails instead of passing with nothing
    // checked.
    ASSERT_TRUE(in) << "daaoutput.txt not found in tests/data/z80";
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string tag[6], a, wantA;
        int n, c, h, wantN, wantC, wantH;
        // A line that does not parse into all fourteen words, or whose first word is not "N", is
        // skipped, so header lines do not count.
        if (!(words >> tag[0] >> n >> tag[1] >> c >> tag[2] >> h >> a >> tag[3] >> wantN >> tag[4] >> wantC >>
              tag[5] >> wantH >> wantA) ||
            tag[0] != "N")
            continue;
        SCOPED_TRACE(line);
        auto t = MachineWith({0x27});
        // The accumulator columns are hexadecimal text.
        t->cpu.regs.AF.b.h = static_cast<uint8_t>(std::stoi(a, nullptr, 16));
        // F enters with only N, C and H possibly set; every other flag bit starts at 0.
        t->cpu.regs.AF.b.l = static_cast<uint8_t>((n ? FlagN : 0) | (c ? FlagC : 0) | (h ? FlagH : 0));
        t->Step();
        uint8_t f = t->cpu.regs.AF.b.l;
        uint8_t result = t->cpu.regs.AF.b.h;
        ASSERT_EQ(result, std::stoi(wantA, nullptr, 16));
        ASSERT_EQ((f & FlagN) != 0, wantN != 0);
        ASSERT_EQ((f & FlagC) != 0, wantC != 0);
        ASSERT_EQ((f & FlagH) != 0, wantH != 0);
        // Mask 28h covers bits 5 and 3, which must copy the result byte.
        ASSERT_EQ(f & 0x28, result & 0x28);
        ++checked;
    }
    // 256 accumulator values times the 8 combinations of N, C and H gives 2048 lines; a smaller
    // count means lines were skipped.
    EXPECT_EQ(checked, 2048);
}

TEST(Z80Instructions, ShiftsAndRotatesOnRegistersAndMemory) {
    struct Case {
        const char* name;
        std::initializer_list<uint8_t> code;
        uint8_t value, f;
        uint8_t want, wantF;
    };
    // The operand is B, or the byte at 9000h (HL, and IX + 10h).
    const Case cases[] = {
        {"SLL B", {0xCB, 0x30}, 0x80, 0x00, 0x01, 0x01},
        {"SRA B keeps bit 7", {0xCB, 0x28}, 0x81, 0x00, 0xC0, 0x85},
        {"RR B through carry", {0xCB, 0x18}, 0x00, 0x01, 0x80, 0x80},
        {"RLC (HL)", {0xCB, 0x06}, 0x80, 0x00, 0x01, 0x01},
        {"SRL (IX+d)", {0xDD, 0xCB, 0x10, 0x3E}, 0x01, 0x00, 0x00, 0x45},
        {"SLL (IY+d)", {0xFD, 0xCB, 0x10, 0x36}, 0x40, 0x00, 0x81, 0x84},
        {"SET 7,(IX+d)", {0xDD, 0xCB, 0x10, 0xFE}, 0x00, 0x00, 0x80, 0x00},
        {"RES 0,(HL)", {0xCB, 0x86}, 0xFF, 0x00, 0xFE, 0x00},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto t = MachineWith(k.code);
        // IX and IY are 10h below 9000h, so the +10h displacement in the indexed cases reaches the
        // same byte as (HL).
        t->cpu.regs.HL.w = 0x9000;
        t->cpu.regs.IX.w = t->cpu.regs.IY.w = 0x8FF0;
        // The value is placed both in B and at 9000h, so whichever operand an opcode names holds
        // it.
        t->cpu.regs.BC.b.h = k.value;
        t->memory[0x9000] = k.value;
        t->cpu.regs.AF.b.l = k.f;
        t->Step();
        // Indexed forms are four bytes long; for a two-byte CB form, low bits 6 in the second byte
        // select (HL). For example, SLL B of 80h shifts in a 1, giving 01h with carry out.
        bool onMemory = k.code.size() > 2 || (*(k.code.begin() + 1) & 7) == 6;
        EXPECT_EQ(onMemory ? t->memory[0x9000] : t->cpu.regs.BC.b.h, k.want);
        EXPECT_EQ(t->cpu.regs.AF.b.l, k.wantF);
        // PC must pass every byte, displacement included, so DD CB d op ends at 4004h.
        EXPECT_EQ(t->cpu.regs.PC.w, 0x4000 + k.code.size());
    }
}

// The DD and FD forms: IX/IY for HL, IXh/IXl for H and L, real H and L beside
// (IX+d), a dropped prefix before anything else. Memory at IX+5 = 9005h.
TEST(Z80Instructions, IndexPrefixes) {
    struct Case {
        const char* name;
        std::initializer_list<uint8_t> code;
        uint16_t pc, hl, ix, iy, bc;
        // The expected value is given for the byte at 9005h, whose start value is AAh.
        uint8_t memory;   // at 9005h afterwards
    };
    const Case cases[] = {
        {"DD 00 is a NOP", {0xDD, 0x00}, 0x4002, 0x1111, 0x9000, 0x2222, 0x3344, 0xAA},
        {"DD DD 21 loads IX", {0xDD, 0xDD, 0x21, 0x34, 0x12}, 0x4005, 0x1111, 0x1234, 0x2222, 0x3344, 0xAA},
        {"DD FD 21 loads IY: the last prefix wins", {0xDD, 0xFD, 0x21, 0x34, 0x12}, 0x4005, 0x1111, 0x9000,
         0x1234, 0x3344, 0xAA},
        {"DD 66 loads the real H", {0xDD, 0x66, 0x05}, 0x4003, 0xAA11, 0x9000, 0x2222, 0x3344, 0xAA},
        {"DD 74 stores the real H", {0xDD, 0x74, 0x05}, 0x4003, 0x1111, 0x9000, 0x2222, 0x3344, 0x11},
        {"DD 36: d before n", {0xDD, 0x36, 0x05, 0x77}, 0x4004, 0x1111, 0x9000, 0x2222, 0x3344, 0x77},
        {"DD 44: LD B,IXh", {0xDD, 0x44}, 0x4002, 0x1111, 0x9000, 0x2222, 0x9044, 0xAA},
        {"FD 6B: LD IYl,E", {0xFD, 0x6B}, 0x4002, 0x1111, 0x9000, 0x2255, 0x3344, 0xAA},
        {"DD 2C: INC IXl", {0xDD, 0x2C}, 0x4002, 0x1111, 0x9001, 0x2222, 0x3344, 0xAA},
        {"DD 34: INC (IX+d)", {0xDD, 0x34, 0x05}, 0x4003, 0x1111, 0x9000, 0x2222, 0x3344, 0xAB},
        {"DD EB: EX DE,HL is not indexed", {0xDD, 0xEB}, 0x4002, 0x5555, 0x9000, 0x2222, 0x3344, 0xAA},
        {"DD CB d 06 rotates (IX+d)", {0xDD, 0xCB, 0x05, 0x06}, 0x4004, 0x1111, 0x9000, 0x2222, 0x3344, 0x55},
        {"DD CB d 00 changes nothing", {0xDD, 0xCB, 0x05, 0x00}, 0x4004, 0x1111, 0x9000, 0x2222, 0x3344, 0xAA},
    };
    // All cases share one start state, so a case lists only the expected registers. The loop steps
    // until PC passes the code, so the number of steps a case takes is not checked. For example,
    // DD 44 copies IXh (90h) into B, and BC 3344h becomes 9044h.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto t = MachineWith(k.code);
        Z80Cpu& c = t->cpu.regs;
        c.HL.w = 0x1111;
        c.IX.w = 0x9000;
        c.IY.w = 0x2222;
        c.BC.w = 0x3344;
        c.DE.w = 0x5555;
        t->memory[0x9005] = 0xAA;
        while (c.PC.w < 0x4000 + k.code.size()) t->Step();
        EXPECT_EQ(c.PC.w, k.pc);
        EXPECT_EQ(c.HL.w, k.hl);
        EXPECT_EQ(c.IX.w, k.ix);
        EXPECT_EQ(c.IY.w, k.iy);
        EXPECT_EQ(c.BC.w, k.bc);
        EXPECT_EQ(t->memory[0x9005], k.memory);
    }
}

// The displacement FEh is -2, so IY = 9002h addresses 9000h. Opcodes 40h, 46h and 47h all test bit
// 0 whatever their low three bits select.
TEST(Z80Instructions, IndexBitTestIgnoresTheLowThreeBits) {
    for (uint8_t op : {0x46, 0x47, 0x40}) {
        for (uint8_t value : {0x00, 0x01}) {
            SCOPED_TRACE(op * 256 + value);
            auto t = MachineWith({0xFD, 0xCB, 0xFE, op});
            t->cpu.regs.IY.w = 0x9002;
            t->memory[0x9000] = value;
            t->cpu.regs.AF.b.l = FlagC;
            t->Step();
            // C entered set and is kept; H is always set. Value 0 adds Z, so 51h against 11h.
            EXPECT_EQ(t->cpu.regs.AF.b.l, value ? 0x11 : 0x51);
            // No write may follow, even for forms whose low bits name a register.
            EXPECT_TRUE(t->writes.empty());
            EXPECT_EQ(t->cpu.regs.PC.w, 0x4004);
        }
    }
}

// Each listed ED opcode must act as a two-byte no-operation with two fetches.
TEST(Z80Instructions, EdNoOperationIsTwoBytes) {
    for (uint8_t op : {0x00, 0x3F, 0x77, 0x80, 0xA4, 0xBF, 0xFF}) {
        SCOPED_TRACE(op);
        auto t = MachineWith({0xED, op});
        Z80Cpu& c = t->cpu.regs;
        c.AF.w = 0x1234;
        c.HL.w = 0x5678;
        // A copy of the registers, so the expectations compare against the values before the step.
        Z80Cpu before = c;
        t->Step();
        EXPECT_EQ(c.PC.w, 0x4002);
        EXPECT_EQ(c.AF.w, before.AF.w);
        EXPECT_EQ(c.HL.w, before.HL.w);
        EXPECT_EQ(c.SP.w, before.SP.w);
        EXPECT_EQ(c.RCounter, before.RCounter + 2);
        EXPECT_TRUE(t->writes.empty());
    }
}

// R counts opcode fetches in its low seven bits; bit 7 is what LD R,A stored.
TEST(Z80Instructions, RefreshRegister) {
    struct Case { uint8_t a, want; };
    // LD R,A stores A; the two fetches of LD A,R then add 2 inside seven bits. 80h gives 82h. 7Fh
    // wraps to 01h with bit 7 clear. FEh wraps its low part from 7Eh to 00h, keeps bit 7, and
    // gives 80h.
    for (const Case& k : {Case{0x80, 0x82}, Case{0x7F, 0x01}, Case{0xFE, 0x80}}) {
        SCOPED_TRACE(k.a);
        auto t = MachineWith({0xED, 0x4F, 0xED, 0x5F});   // LD R,A; LD A,R
        t->cpu.regs.AF.b.h = k.a;
        t->Step();
        t->Step();
        EXPECT_EQ(t->cpu.regs.AF.b.h, k.want);
    }
}

// The machine starts with RCounter at 0, so its value after one step is that step's fetch count.
// DD CB d op counts 2: neither the displacement nor the last byte is a counted fetch.
TEST(Z80Instructions, PrefixesCountAsOpcodeFetches) {
    struct Case { const char* name; std::initializer_list<uint8_t> code; uint32_t fetches; };
    const Case cases[] = {
        {"NOP", {0x00}, 1}, {"RLC B", {0xCB, 0x00}, 2}, {"ADD IX,BC", {0xDD, 0x09}, 2},
        {"RLC (IX+d)", {0xDD, 0xCB, 0x00, 0x06}, 2}, {"NEG", {0xED, 0x44}, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto t = MachineWith(k.code);
        t->Step();
        EXPECT_EQ(t->cpu.regs.RCounter, k.fetches);
    }
}

// Each Step is one repetition, and PC stays at 4000h while BC is not yet zero. BC = 0 is
// decremented to FFFFh first, so 65536 bytes are copied.
TEST(Z80Instructions, LdirCopiesUntilBcRunsOut) {
    struct Case { const char* name; uint16_t bc; int bytes; };
    for (const Case& k : {Case{"BC = 1: one byte", 0x0001, 1}, Case{"BC = 0: 65536 bytes", 0x0000, 0x10000}}) {
        SCOPED_TRACE(k.name);
        auto t = MachineWith({0xED, 0xB0});
        Z80Cpu& c = t->cpu.regs;
        c.BC.w = k.bc;
        c.HL.w = 0x1000;
        // Copying from the same address it writes to, so the bytes at 4000h are never changed.
        c.DE.w = 0x1000;   // each byte onto itself, so the code survives
        c.AF.b.l = 0xFF;
        int steps = 0;
        while (c.PC.w == 0x4000) {
            t->Step();
            ++steps;
        }
        EXPECT_EQ(steps, k.bytes);
        EXPECT_EQ(t->writes.size(), static_cast<size_t>(k.bytes));
        EXPECT_EQ(c.BC.w, 0);
        // The cast folds 1000h + 10000h back to 1000h, because HL wrapped once.
        EXPECT_EQ(c.HL.w, static_cast<uint16_t>(0x1000 + k.bytes));
        EXPECT_EQ(c.AF.b.l, 0xE9);   // P/V, H and N cleared
        // Each repetition refetches both ED and B0, so R grows by 2 per byte.
        EXPECT_EQ(c.RCounter, 2u * k.bytes);
    }
}

// A = 55h matches the third byte at 9002h, and HL ends one past the byte compared. With BC = 10h
// three compares leave 0Dh, with P/V set because bytes remain. The carry from AF = 5501h must
// survive in every case.
TEST(Z80Instructions, CpirStopsAtTheFirstMatch) {
    struct Case { const char* name; uint16_t bc; uint16_t hl; uint16_t wantBc; uint8_t wantF; };
    const Case cases[] = {
        {"match with bytes left", 0x0010, 0x9003, 0x000D, 0x46},
        {"match on the last byte", 0x0003, 0x9003, 0x0000, 0x42},
        {"no match", 0x0002, 0x9002, 0x0000, 0x02},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto t = MachineWith({0xED, 0xB1});
        t->Poke(0x9000, {0x01, 0x02, 0x55, 0x03});
        Z80Cpu& c = t->cpu.regs;
        c.AF.w = 0x5501;
        c.HL.w = 0x9000;
        c.BC.w = k.bc;
        while (c.PC.w == 0x4000) t->Step();
        EXPECT_EQ(c.HL.w, k.hl);
        EXPECT_EQ(c.BC.w, k.wantBc);
        EXPECT_EQ(c.AF.b.l, k.wantF | FlagC);
    }
}

// The block I/O instructions decrement B before the port is addressed.
TEST(Z80Instructions, BlockInputAndOutput) {
    // BC holds B in the high byte and port 98h in the low byte. B is decremented first, so INIR
    // with B = 1 addresses 0098h and INI with B = 3 addresses 0298h.
    struct Case {
        const char* name;
        uint8_t op;
        uint8_t b;
        uint16_t firstPort;
        uint8_t wantF;
        size_t transfers;
    };
    const Case cases[] = {
        {"INIR with B = 1", 0xB2, 0x01, 0x0098, 0x42, 1},
        {"INI with B = 3", 0xA2, 0x03, 0x0298, 0x02, 1},
        {"OTIR with B = 2", 0xB3, 0x02, 0x0198, 0x42, 2},
        {"OUTD with B = 1", 0xAB, 0x01, 0x0098, 0x42, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto t = MachineWith({0xED, k.op});
        t->Poke(0x9000, {0x11, 0x22});
        Z80Cpu& c = t->cpu.regs;
        c.BC.w = static_cast<uint16_t>(k.b << 8 | 0x98);
        c.HL.w = 0x9000;
        c.AF.b.l = 0xFF;
        while (c.PC.w == 0x4000) t->Step();
        // Even ops in this table (A2h, B2h) are inputs; odd ones (B3h, ABh) are outputs.
        bool input = (k.op & 1) == 0;
        if (input) {
            ASSERT_EQ(t->portReads.size(), k.transfers);
            EXPECT_EQ(t->portReads[0], k.firstPort);
            ASSERT_FALSE(t->writes.empty());
            EXPECT_EQ(t->writes[0].address, 0x9000);
            // The byte stored must equal the high byte of the port address read.
            EXPECT_EQ(t->writes[0].value, k.firstPort >> 8);
        } else {
            ASSERT_EQ(t->portWrites.size(), k.transfers);
            EXPECT_EQ(t->portWrites[0].address, k.firstPort);
            EXPECT_EQ(t->portWrites[0].value, 0x11);
        }
        // F enters as FFh. The cases where B reaches 0 expect 42h and INI with B left at 2 expects
        // 02h.
        EXPECT_EQ(c.AF.b.l, k.wantF);
    }
}

// OUT (n),A puts A in the high byte of the port (55h then 98h → 5598h), while OUT (C),r uses all
// of BC.
TEST(Z80Instructions, PortAddresses) {
    struct Case { const char* name; std::initializer_list<uint8_t> code; uint16_t port; uint8_t value; };
    const Case cases[] = {
        {"OUT (n),A", {0xD3, 0x98}, 0x5598, 0x55},
        {"OUT (C),D", {0xED, 0x51}, 0x1234, 0x66},
        {"OUT (C),0", {0xED, 0x71}, 0x1234, 0x00},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto t = MachineWith(k.code);
        t->cpu.regs.AF.b.h = 0x55;
        t->cpu.regs.BC.w = 0x1234;
        t->cpu.regs.DE.b.h = 0x66;
        t->Step();
        ASSERT_EQ(t->portWrites.size(), 1u);
        EXPECT_EQ(t->portWrites[0].address, k.port);
        EXPECT_EQ(t->portWrites[0].value, k.value);
    }
}

TEST(Z80Instructions, InFlagsFromTheValueRead) {
    // The value read is 00h.
    auto t = MachineWith({0xED, 0x70});   // IN F,(C): flags only
    t->cpu.regs.BC.w = 0x0012;
    t->cpu.regs.AF.w = 0x77FF;
    t->Step();
    EXPECT_EQ(t->portReads.at(0), 0x0012);
    EXPECT_EQ(t->cpu.regs.AF.w, 0x7745);   // value 00h: Z, P/V, C kept
}

// A = 12h and (HL) = 34h. RLD gives A 13h and memory 42h; RRD gives A 14h and memory 23h. The
// carry from F = 01h must survive.
TEST(Z80Instructions, RotateDigits) {
    struct Case { const char* name; uint8_t op; uint8_t wantA, wantMemory; };
    for (const Case& k : {Case{"RLD", 0x6F, 0x13, 0x42}, Case{"RRD", 0x67, 0x14, 0x23}}) {
        SCOPED_TRACE(k.name);
        auto t = MachineWith({0xED, k.op});
        t->cpu.regs.AF.w = 0x1201;
        t->cpu.regs.HL.w = 0x9000;
        t->memory[0x9000] = 0x34;
        t->Step();
        EXPECT_EQ(t->cpu.regs.AF.b.h, k.wantA);
        EXPECT_EQ(t->memory[0x9000], k.wantMemory);
        EXPECT_EQ(t->cpu.regs.AF.b.l & FlagC, FlagC);
    }
}

// ED FE hands the registers to the machine with PC past the FE; the RET that
// follows in the patched ROM returns to the caller.
TEST(Z80Instructions, TrapCallsTheMachineThenReturns) {
    // CALL pushes 4003h, so the RET at 5002h returns there. Three steps run CALL, the trap and
    // RET.
    auto t = MachineWith({0xCD, 0x00, 0x50});   // CALL 5000h
    t->Poke(0x5000, {0xED, 0xFE, 0xC9});
    // The callback gets the machine as its context pointer and the live registers; the AF it sets
    // must survive the RET.
    t->cpu.bus.BiosTrap = [](void* context, Z80Cpu& cpu) {
        auto& m = *static_cast<TestMachine*>(context);
        ++m.traps;
        m.trapPc = cpu.PC.w;
        cpu.AF.w = 0x0001;   // a service result: A = 0, carry set
    };
    for (int i = 0; i < 3; ++i) t->Step();
    EXPECT_EQ(t->traps, 1);
    EXPECT_EQ(t->trapPc, 0x5002);
    EXPECT_EQ(t->cpu.regs.PC.w, 0x4003);
    EXPECT_EQ(t->cpu.regs.AF.w, 0x0001);
}

// POP AF reads FFh, 12h from 8000h as AF = 12FFh, and EX swaps it with 34D7h. PUSH writes back to
// 8000h, with no flag bit masked on the way.
TEST(Z80Instructions, ExchangesKeepFlagsWhole) {
    auto t = MachineWith({0xF1, 0x08, 0xF5});   // POP AF; EX AF,AF'; PUSH AF
    t->Poke(0x8000, {0xFF, 0x12});
    t->cpu.regs.AltAF.w = 0x34D7;
    for (int i = 0; i < 3; ++i) t->Step();
    EXPECT_EQ(t->cpu.regs.AltAF.w, 0x12FF);
    EXPECT_EQ(t->Word(0x8000), 0x34D7);
}

}  // namespace
