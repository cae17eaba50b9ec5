// SPDX-License-Identifier: GPL-3.0-or-later
// The disassembler against the processor core: every opcode of every prefix
// is as long as the core finds it, and the text of a sample of each kind.
#include "debug/disassembler.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/cpu/z80_test_machine.h"

using debugger::Disassemble;
using debugger::Instruction;
using debugger::InstructionLength;

namespace {

constexpr uint16_t Start = 0x1000;
constexpr uint16_t Stack = 0x8000;

// Two settings of the registers under which every instruction that can fall
// through does so in one at least: each condition fails under one of the two
// flag values; LDIR and its kin end with BC 1, INIR and its kin with B 1,
// CPIR and its kin at once (A equals the 00h at HL). Operand bytes are 00h,
// so a relative jump lands where the instruction ends; EI finds interrupts
// already enabled and so runs alone.
struct Setting {
    uint8_t f;
    uint16_t bc;
};
constexpr Setting Settings[] = {{0x00, 0x0001}, {0xFF, 0x0101}};

// Where the core says the instruction ends: where the program counter went
// when it stays within an instruction's length, or the return address that a
// CALL or RST pushed. Empty when it jumped or stayed (HALT).
std::optional<int> CoreLength(const std::vector<uint8_t>& code, const Setting& s) {
    auto t = std::make_unique<TestMachine>();
    for (size_t i = 0; i < code.size(); ++i) t->memory[Start + i] = code[i];
    t->cpu.regs.PC.w = Start;
    t->cpu.regs.SP.w = Stack;
    t->cpu.regs.AF.b.l = s.f;
    t->cpu.regs.BC.w = s.bc;
    t->cpu.regs.IFF1 = t->cpu.regs.IFF2 = 1;
    t->Step();
    int moved = t->cpu.regs.PC.w - Start;
    if (moved >= 1 && moved <= debugger::MaxInstructionLength) return moved;
    if (t->cpu.regs.SP.w == Stack - 2) {
        int pushed = t->Word(Stack - 2) - Start;
        if (pushed >= 1 && pushed <= debugger::MaxInstructionLength) return pushed;
    }
    return std::nullopt;
}

// The instructions that never go on with the next one, by their text.
bool NeverFallsThrough(const std::string& text) {
    for (const char* kind : {"HALT", "RET", "RETI", "RETN", "JP (HL)", "JP (IX)", "JP (IY)", "JP 0000h"})
        if (text == kind) return true;
    return false;
}

std::vector<uint8_t> CodeFor(const std::vector<uint8_t>& prefix, int op) {
    std::vector<uint8_t> code = prefix;
    code.push_back(static_cast<uint8_t>(op));
    code.resize(debugger::MaxInstructionLength + 1, 0x00);
    return code;
}

TEST(Disassembler, EveryOpcodeAsLongAsTheCoreFindsIt) {
    const std::vector<std::vector<uint8_t>> prefixes = {
        {}, {0xCB}, {0xED}, {0xDD}, {0xFD}, {0xDD, 0xCB, 0x00}, {0xFD, 0xCB, 0x00}};
    for (const auto& prefix : prefixes) {
        for (int op = 0; op < 256; ++op) {
            std::vector<uint8_t> code = CodeFor(prefix, op);
            Instruction ins = Disassemble(code, Start);
            SCOPED_TRACE(testing::Message() << "bytes " << testing::PrintToString(code) << " " << ins.text);
            EXPECT_EQ(InstructionLength(code), ins.length);
            std::optional<int> core;
            for (const Setting& s : Settings) {
                std::optional<int> seen = CoreLength(code, s);
                if (core && seen) {
                    EXPECT_EQ(*seen, *core);
                }
                if (seen) core = seen;
            }
            if (core) EXPECT_EQ(ins.length, *core);
            else EXPECT_TRUE(NeverFallsThrough(ins.text));
        }
    }
}

TEST(Disassembler, Text) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* text;
    };
    const Case cases[] = {
        {{0x00}, "NOP"},
        {{0x01, 0x34, 0x12}, "LD BC,1234h"},
        {{0x08}, "EX AF,AF'"},
        {{0x10, 0xFE}, "DJNZ 4000h"},
        {{0x18, 0x10}, "JR 4012h"},
        {{0x20, 0x80}, "JR NZ,3F82h"},
        {{0x32, 0x00, 0xC0}, "LD (0C000h),A"},
        {{0x3E, 0xFF}, "LD A,0FFh"},
        {{0x3E, 0x7B}, "LD A,7Bh"},
        {{0x76}, "HALT"},
        {{0x7E}, "LD A,(HL)"},
        {{0x9E}, "SBC A,(HL)"},
        {{0xC3, 0x00, 0x40}, "JP 4000h"},
        {{0xCD, 0x5F, 0x00}, "CALL 005Fh"},
        {{0xD3, 0x98}, "OUT (98h),A"},
        {{0xDB, 0xA8}, "IN A,(0A8h)"},
        {{0xE9}, "JP (HL)"},
        {{0xFF}, "RST 38h"},
        {{0xCB, 0x00}, "RLC B"},
        {{0xCB, 0x36}, "SLL (HL)"},
        {{0xCB, 0x7E}, "BIT 7,(HL)"},
        {{0xCB, 0xC7}, "SET 0,A"},
        {{0xED, 0x43, 0x34, 0x12}, "LD (1234h),BC"},
        {{0xED, 0x4C}, "NEG"},
        {{0xED, 0x5D}, "RETN"},
        {{0xED, 0x5E}, "IM 2"},
        {{0xED, 0x70}, "IN (C)"},
        {{0xED, 0x71}, "OUT (C),0"},
        {{0xED, 0xB0}, "LDIR"},
        {{0xED, 0xBB}, "OTDR"},
        {{0xED, 0x00}, "NOP*"},
        {{0xED, 0xFF}, "NOP*"},
        {{0xDD, 0x21, 0x00, 0x80}, "LD IX,8000h"},
        {{0xDD, 0x7E, 0x05}, "LD A,(IX+05h)"},
        {{0xFD, 0x77, 0xFE}, "LD (IY-02h),A"},
        {{0xDD, 0x36, 0x80, 0x42}, "LD (IX-80h),42h"},
        {{0xDD, 0x66, 0x01}, "LD H,(IX+01h)"},
        {{0xDD, 0x74, 0x7F}, "LD (IX+7Fh),H"},
        {{0xDD, 0x65}, "LD IXH,IXL"},
        {{0xFD, 0x2E, 0x12}, "LD IYL,12h"},
        {{0xFD, 0x84}, "ADD A,IYH"},
        {{0xDD, 0x29}, "ADD IX,IX"},
        {{0xFD, 0x39}, "ADD IY,SP"},
        {{0xDD, 0xE3}, "EX (SP),IX"},
        {{0xDD, 0xE9}, "JP (IX)"},
        {{0xFD, 0xF9}, "LD SP,IY"},
        {{0xDD, 0xEB}, "NOP*"},
        {{0xFD, 0x00}, "NOP*"},
        {{0xDD, 0xDD}, "NOP*"},
        {{0xDD, 0xCB, 0x03, 0x06}, "RLC (IX+03h)"},
        {{0xDD, 0xCB, 0x03, 0x00}, "RLC (IX+03h),B"},
        {{0xFD, 0xCB, 0xFF, 0x37}, "SLL (IY-01h),A"},
        {{0xDD, 0xCB, 0x10, 0x41}, "BIT 0,(IX+10h)"},
        {{0xFD, 0xCB, 0x00, 0x9A}, "RES 3,(IY+00h),D"},
        {{0xDD, 0xCB, 0x00, 0xFE}, "SET 7,(IX+00h)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Disassemble(c.bytes, 0x4000).text, c.text);
}

// Jump targets and memory operands take the nearest name, immediate words
// only an exact one; bytes are never named.
TEST(Disassembler, NamesAddresses) {
    debugger::AddressNamer namer = [](uint16_t address, debugger::Naming naming) {
        if (address == 0x4010) return std::string("main");
        if (address == 0x4012 && naming == debugger::Naming::Nearest) return std::string("main+2");
        return std::string();
    };
    const std::vector<std::pair<std::vector<uint8_t>, const char*>> cases = {
        {{0xC3, 0x12, 0x40}, "JP main+2"},
        {{0x18, 0x10}, "JR main+2"},
        {{0x32, 0x12, 0x40}, "LD (main+2),A"},
        {{0xDD, 0x2A, 0x12, 0x40}, "LD IX,(main+2)"},
        {{0x21, 0x10, 0x40}, "LD HL,main"},
        {{0x21, 0x12, 0x40}, "LD HL,4012h"},
        {{0xFD, 0x21, 0x12, 0x40}, "LD IY,4012h"},
        {{0x3E, 0x10}, "LD A,10h"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(Disassemble(bytes, 0x4000, namer).text, text);
}

// Read through a callback, the bytes of an instruction wrap past FFFFh; read
// from a span, those past its end are 00h.
TEST(Disassembler, ReadsBytesAcrossTheEndOfMemory) {
    std::vector<uint8_t> memory(0x10000, 0x00);
    memory[0xFFFE] = 0xDD;
    memory[0xFFFF] = 0x21;
    memory[0x0000] = 0x34;
    memory[0x0001] = 0x12;
    Instruction ins = Disassemble([&](uint16_t a) { return memory[a]; }, 0xFFFE);
    EXPECT_EQ(ins.text, "LD IX,1234h");
    EXPECT_EQ(ins.length, 4);
    const uint8_t shortSpan[] = {0xC3};
    EXPECT_EQ(Disassemble(shortSpan, 0).text, "JP 0000h");
}

}  // namespace

// What comes before the program counter: the instructions that run on into
// it, found from the bytes before it; when the bytes before a run could
// also be read another way, the longer run that lands on it wins.
TEST(Disassembler, FindsTheInstructionsBeforeAnAddress) {
    std::vector<uint8_t> memory(0x10000, 0x00);
    const uint8_t code[] = {
        0x3E, 0x01,               // 4000 LD A,1
        0x21, 0x00, 0xC0,         // 4002 LD HL,0C000h
        0x77,                     // 4005 LD (HL),A
        0xDD, 0x21, 0x34, 0x12,   // 4006 LD IX,1234h
        0x18, 0xFE,               // 400A JR $
    };
    std::copy(std::begin(code), std::end(code), memory.begin() + 0x4000);
    const debugger::ByteReader read = [&](uint16_t a) { return memory[a]; };
    EXPECT_EQ(debugger::InstructionsBefore(read, 0x400A, 3), (std::vector<uint16_t>{0x4002, 0x4005, 0x4006}));
    EXPECT_EQ(debugger::InstructionsBefore(read, 0x400A, 5),
              (std::vector<uint16_t>{0x3FFF, 0x4000, 0x4002, 0x4005, 0x4006}));
    EXPECT_EQ(debugger::InstructionsBefore(read, 0x0002, 2), (std::vector<uint16_t>{0x0000, 0x0001}));   // wraps
    EXPECT_TRUE(debugger::InstructionsBefore(read, 0x4000, 0).empty());
}
