// SPDX-License-Identifier: GPL-3.0-or-later
// The per-opcode vectors of tests.in / tests.expected: registers and memory
// before and after one instruction (or a few, up to a cycle count), with the
// Z80's published costs. Bits 5 and 3 of F are not compared: this processor
// does not compute them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cpu/z80_test_machine.h"

namespace {

struct MemoryBlock {
    uint16_t address;
    std::vector<uint8_t> bytes;
};

struct State {
    uint16_t words[13] = {};   // AF BC DE HL AF' BC' DE' HL' IX IY SP PC MEMPTR
    int i = 0, r = 0, iff1 = 0, iff2 = 0, im = 0, halted = 0, cycles = 0;
    std::vector<MemoryBlock> memory;
};

struct Vector {
    std::string name;
    State before, after;
};

const char* const RegisterNames[13] = {"AF", "BC", "DE", "HL", "AF'", "BC'", "DE'",
                                       "HL'", "IX", "IY", "SP", "PC", "MEMPTR"};

bool ReadState(std::istream& in, State& s) {
    for (uint16_t& w : s.words) {
        std::string hex;
        if (!(in >> hex)) return false;
        w = static_cast<uint16_t>(std::stoul(hex, nullptr, 16));
    }
    std::string i, r;
    in >> i >> r >> s.iff1 >> s.iff2 >> s.im >> s.halted >> s.cycles;
    s.i = std::stoi(i, nullptr, 16);
    s.r = std::stoi(r, nullptr, 16);
    std::string line;
    std::getline(in, line);
    // Memory blocks: "address byte byte ... -1"; the input closes the list
    // with a lone -1, the expectations with a blank line.
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first == "-1") break;
        MemoryBlock block{static_cast<uint16_t>(std::stoul(first, nullptr, 16)), {}};
        for (std::string b; words >> b && b != "-1";)
            block.bytes.push_back(static_cast<uint8_t>(std::stoul(b, nullptr, 16)));
        s.memory.push_back(block);
    }
    return true;
}

std::vector<Vector> LoadVectors(const std::string& directory) {
    std::ifstream in(directory + "/tests.in"), out(directory + "/tests.expected");
    std::map<std::string, State> after;
    for (std::string name; out >> name;) {
        std::string line;
        std::getline(out, line);
        // Bus events, indented, precede the registers.
        while (out.peek() == ' ') std::getline(out, line);
        ReadState(out, after[name]);
    }
    std::vector<Vector> vectors;
    for (std::string name; in >> name;) {
        Vector v{name, {}, {}};
        if (!ReadState(in, v.before)) break;
        auto found = after.find(name);
        if (found == after.end()) {
            ADD_FAILURE() << "no expectation for vector " << name;
            continue;
        }
        v.after = found->second;
        vectors.push_back(v);
    }
    return vectors;
}

// The bytes memory holds where a vector sets nothing.
void FillBackground(uint8_t* memory) {
    const uint8_t pattern[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    for (int a = 0; a < 0x10000; ++a) memory[a] = pattern[a & 3];
}

void Apply(uint8_t* memory, const std::vector<MemoryBlock>& blocks) {
    for (const MemoryBlock& block : blocks) {
        uint16_t a = block.address;
        for (uint8_t b : block.bytes) memory[a++] = b;
    }
}

// Where this processor differs from the vectors on purpose, and what is then
// left out of the comparison.
enum Ignored {
    IgnorePV = 1,           // P/V of F
    IgnoreFlagsButZ = 2,    // all of F but Z
    IgnoreMemory = 4,
    IgnoreIff1 = 8,
    IgnoreCycles = 16,
    IgnoreVector = 32,      // the whole vector; an edge-case table covers it
};

struct Deviation {
    const char* why;
    int ignored;
    bool (*applies)(const std::string& op);   // op: the vector name without its _n suffix
};

bool IsOneOf(const std::string& op, const char* list) {
    std::istringstream words(list);
    for (std::string w; words >> w;)
        if (w == op) return true;
    return false;
}

bool InRange(const std::string& op, const char* first, const char* last) {
    return op.size() == std::string(first).size() && op >= first && op <= last;
}

// The undocumented forms on IXh and IXl, after DD or FD.
bool IsIndexHalfForm(const std::string& op) {
    return (op.rfind("dd", 0) == 0 || op.rfind("fd", 0) == 0) &&
           IsOneOf(op.substr(2),
                   "24 25 26 2c 2d 2e 44 45 4c 4d 54 55 5c 5d 60 61 62 63 64 65 67 68 69 6a 6b 6c 6d 6f "
                   "7c 7d 84 85 8c 8d 94 95 9c 9d a4 a5 ac ad b4 b5 bc bd");
}

// DD CB d op with op outside BIT whose low three bits are not 110.
bool IsIndexCbCopyForm(const std::string& op) {
    if (!InRange(op, "ddcb00", "ddcbff") && !InRange(op, "fdcb00", "fdcbff")) return false;
    int code = std::stoi(op.substr(4), nullptr, 16);
    return (code < 0x40 || code > 0x7F) && (code & 7) != 6;
}

const Deviation Deviations[] = {
    {"BIT b leaves P/V at 0", IgnorePV,
     [](const std::string& op) {
         return InRange(op, "cb40", "cb7f") || InRange(op, "ddcb40", "ddcb7f") || InRange(op, "fdcb40", "fdcb7f");
     }},
    {"INI, IND and their repeats read the port with B already decremented and set F to 42h or 02h",
     IgnoreFlagsButZ | IgnoreMemory, [](const std::string& op) { return IsOneOf(op, "eda2 edaa edb2 edba"); }},
    {"OUTI, OUTD and their repeats set F to 42h or 02h", IgnoreFlagsButZ,
     [](const std::string& op) { return IsOneOf(op, "eda3 edab edb3 edbb"); }},
    {"RETI leaves IFF1 alone", IgnoreIff1, [](const std::string& op) { return IsOneOf(op, "ed4d ed5d ed6d ed7d"); }},
    {"the IXh/IXl forms cost 9 cycles", IgnoreCycles, IsIndexHalfForm},
    {"EI runs the following instruction as part of itself", IgnoreVector,
     [](const std::string& op) { return op == "fb"; }},
    {"DD or FD before a non-index opcode costs nothing and counts one more R, so the budget runs on",
     IgnoreVector, [](const std::string& op) { return IsOneOf(op, "dd00 ddfd00"); }},
    {"DD CB forms that would copy the result into a register do nothing, at no cost", IgnoreVector,
     IsIndexCbCopyForm},
};

int IgnoredFor(const std::string& name) {
    std::string op = name.substr(0, name.find('_'));
    int ignored = 0;
    for (const Deviation& d : Deviations)
        if (d.applies(op)) ignored |= d.ignored;
    return ignored;
}

// Runs a vector and returns its differences from the expectation, one per line.
std::string RunVector(const Vector& v, int ignored) {
    auto t = std::make_unique<TestMachine>();
    t->subslotRegisterIsMemory = true;
    FillBackground(t->memory);
    Apply(t->memory, v.before.memory);
    Z80Pair* pairs[12] = {&t->cpu.regs.AF, &t->cpu.regs.BC, &t->cpu.regs.DE, &t->cpu.regs.HL,
                          &t->cpu.regs.AltAF, &t->cpu.regs.AltBC, &t->cpu.regs.AltDE, &t->cpu.regs.AltHL,
                          &t->cpu.regs.IX, &t->cpu.regs.IY, &t->cpu.regs.SP, &t->cpu.regs.PC};
    for (int k = 0; k < 12; ++k) pairs[k]->w = v.before.words[k];
    Z80Cpu& c = t->cpu.regs;
    c.I = static_cast<uint8_t>(v.before.i);
    c.RCounter = static_cast<uint32_t>(v.before.r);
    c.RStored = static_cast<uint8_t>(v.before.r);
    c.IFF1 = v.before.iff1;
    c.IFF2 = v.before.iff2;
    c.IntMode = v.before.im;
    c.Halted = v.before.halted;

    int cycles = t->RunCycles(v.before.cycles);

    std::ostringstream diff;
    auto check = [&](const char* what, int got, int want) {
        if (got != want) diff << what << " " << std::hex << got << " want " << want << "\n";
    };
    for (int k = 0; k < 12; ++k) {
        int mask = 0xFFFF;
        if (k == 0) {
            mask = 0xFFD7;
            if (ignored & IgnorePV) mask &= ~FlagPV;
            if (ignored & IgnoreFlagsButZ) mask = 0xFF00 | FlagZ;
        }
        check(RegisterNames[k], pairs[k]->w & mask, v.after.words[k] & mask);
    }
    check("I", c.I, v.after.i);
    check("R", static_cast<int>((c.RCounter & 0x7F) | (c.RStored & 0x80)), v.after.r);
    if (!(ignored & IgnoreIff1)) check("IFF1", c.IFF1, v.after.iff1);
    check("IFF2", c.IFF2, v.after.iff2);
    check("IM", c.IntMode, v.after.im);
    check("halted", c.Halted, v.after.halted);
    if (!(ignored & IgnoreCycles)) check("cycles", cycles, v.after.cycles);
    if (ignored & IgnoreMemory) return diff.str();
    static uint8_t expected[0x10000];
    FillBackground(expected);
    Apply(expected, v.before.memory);
    Apply(expected, v.after.memory);
    for (int a = 0; a < 0x10000; ++a) {
        if (t->memory[a] != expected[a]) {
            diff << "memory " << std::hex << a << " " << int{t->memory[a]} << " want " << int{expected[a]} << "\n";
            break;
        }
    }
    return diff.str();
}

TEST(Z80Vectors, EveryOpcodeMatchesItsVector) {
    std::string directory = std::string(TAVO_TEST_DATA) + "/z80";
    std::vector<Vector> vectors = LoadVectors(directory);
    ASSERT_FALSE(vectors.empty()) << "no vectors in " << directory;
    int failed = 0;
    for (const Vector& v : vectors) {
        int ignored = IgnoredFor(v.name);
        if (ignored & IgnoreVector) continue;
        std::string diff = RunVector(v, ignored);
        if (!diff.empty()) {
            ++failed;
            ADD_FAILURE() << v.name << ":\n" << diff;
        }
    }
    EXPECT_EQ(failed, 0);
}

}  // namespace
