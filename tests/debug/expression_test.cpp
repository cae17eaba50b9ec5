// SPDX-License-Identifier: GPL-3.0-or-later
// Expressions on a machine made of arrays: their values, their arithmetic at
// the edges, and the mistakes they are refused for.
#include "debug/expression.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <map>
#include <random>
#include <string>
#include <vector>

using debugger::Expression;
using debugger::RegisterId;

namespace {

class ArrayContext : public debugger::ExpressionContext {
public:
    std::array<uint16_t, 14> registers{};
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000, 0);
    std::vector<uint8_t> vram = std::vector<uint8_t>(0x20000, 0);

    uint16_t Register(RegisterId r) const override { return registers[static_cast<int>(r)]; }
    uint8_t Peek(uint16_t address) const override { return memory[address]; }
    uint8_t VramPeek(uint32_t address) const override { return vram[address & 0x1FFFF]; }
    void Set(RegisterId r, uint16_t v) { registers[static_cast<int>(r)] = v; }
};

const std::map<std::string, int32_t, std::less<>> Symbols = {
    {"score", 0xC000}, {"_main", 0x4010}, {"game.loop", 0x4100}, {"lives?", 3}, {"l_end$1", 0x4200}};

std::optional<int32_t> Lookup(std::string_view name) {
    auto it = Symbols.find(name);
    if (it == Symbols.end()) return std::nullopt;
    return it->second;
}

ArrayContext SampleMachine() {
    ArrayContext c;
    const std::pair<RegisterId, uint16_t> registers[] = {
        {RegisterId::AF, 0x12C5},   // S, Z, P/V and C set; H and N clear
        {RegisterId::BC, 0x3456},  {RegisterId::DE, 0x789A},  {RegisterId::HL, 0xBCDE},
        {RegisterId::IX, 0xF001},  {RegisterId::IY, 0x0203},  {RegisterId::SP, 0xF380},
        {RegisterId::PC, 0x4010},  {RegisterId::AF2, 0x1111}, {RegisterId::BC2, 0x2222},
        {RegisterId::DE2, 0x3333}, {RegisterId::HL2, 0x4444}, {RegisterId::I, 0x3F},
        {RegisterId::R, 0x85},
    };
    for (const auto& [r, value] : registers) c.Set(r, value);
    c.memory[0xC000] = 0x99;
    c.memory[0xC001] = 0x02;
    c.memory[0xFFFF] = 0x34;
    c.memory[0x0000] = 0x12;
    c.vram[0x1FFFF] = 0x77;
    c.vram[0x01800] = 0x41;
    return c;
}

int32_t Value(const std::string& text) {
    std::string error;
    std::optional<Expression> e = Expression::Parse(text, Lookup, error);
    EXPECT_TRUE(e) << text << ": " << error;
    return e ? e->Evaluate(SampleMachine()) : INT32_MIN;
}

TEST(Expression, Values) {
    const std::pair<const char*, int32_t> cases[] = {
        {"123", 123}, {"0x7B", 0x7B}, {"0X7b", 0x7B}, {"7Bh", 0x7B}, {"0FFh", 0xFF}, {"$7B", 0x7B},
        {"#c000", 0xC000}, {"0b1010", 10}, {"1010b", 10}, {"0", 0}, {"4294967295", -1},
        {"A", 0x12}, {"f", 0xC5}, {"B", 0x34}, {"C", 0x56}, {"D", 0x78}, {"E", 0x9A}, {"H", 0xBC},
        {"L", 0xDE}, {"AF", 0x12C5}, {"bc", 0x3456}, {"DE", 0x789A}, {"HL", 0xBCDE}, {"IX", 0xF001},
        {"IY", 0x0203}, {"SP", 0xF380}, {"PC", 0x4010}, {"I", 0x3F}, {"R", 0x85}, {"IXH", 0xF0},
        {"IXL", 0x01}, {"IYH", 0x02}, {"iyl", 0x03}, {"AF'", 0x1111}, {"BC'", 0x2222},
        {"DE'", 0x3333}, {"hl'", 0x4444},
        {"SF", 1}, {"ZF", 1}, {"HF", 0}, {"PF", 1}, {"VF", 1}, {"NF", 0}, {"CF", 1},
        {"score", 0xC000}, {"_main", 0x4010}, {"game.loop", 0x4100}, {"lives?", 3}, {"l_end$1", 0x4200},
        {"peek(score)", 0x99}, {"peek16(score)", 0x0299}, {"peek16(0FFFFh)", 0x1234},
        {"peek(10000h)", 0x12}, {"vpeek(1800h)", 0x41}, {"VPEEK(-1)", 0x77}, {"Peek ( score + 1 )", 2},
        {"1 + 2 * 3", 7}, {"(1 + 2) * 3", 9}, {"10 - 4 - 3", 3}, {"100 / 10 / 5", 2}, {"17 % 5", 2},
        {"-7 / 2", -3}, {"-7 % 2", -1}, {"1 << 4 + 1", 32}, {"0x80 >> 3", 0x10}, {"6 & 3 | 8", 10},
        {"6 ^ 3 & 1", 7}, {"~0", -1}, {"!5", 0}, {"!0", 1}, {"- -3", 3}, {"+5", 5},
        {"1 < 2 == 1", 1}, {"2 <= 2", 1}, {"3 > 4", 0}, {"4 >= 5", 0}, {"-1 < 0", 1}, {"3 != 3", 0},
        {"1 || 0 && 0", 1}, {"(1 || 0) && 0", 0}, {"2 && 3", 1}, {"0 || 0", 0},
        {"A == 12h && peek(score) >= 99h", 1}, {"PC == _main && !ZF", 0},
        {"peek(HL) | peek(IX + 2) << 8", 0},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(Value(text), value) << text;
}

// The edges where C leaves the result undefined have a value of their own.
TEST(Expression, ArithmeticIsTotal) {
    const std::pair<const char*, int32_t> cases[] = {
        {"5 / 0", 0},          {"5 % 0", 0},           {"(0 - 2147483647 - 1) / -1", INT32_MIN},
        {"(0 - 2147483647 - 1) % -1", 0}, {"2147483647 + 1", INT32_MIN}, {"-(0 - 2147483647 - 1)", INT32_MIN},
        {"65536 * 65536", 0},  {"1 << 31", INT32_MIN}, {"1 << 32", 0},  {"1 << -1", 0},
        {"-8 >> 1", -4},       {"-8 >> 40", -1},       {"8 >> 40", 0},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(Value(text), value) << text;
}

TEST(Expression, RefusesMistakesWithTheirColumn) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "column 1: a value is missing"},
        {"1 +", "column 4: a value is missing"},
        {"scroe == 3", "column 1: unknown symbol 'scroe'"},
        {"A == 1 && lifes", "column 11: unknown symbol 'lifes'"},
        {"(1 + 2", "column 7: ')' missing for the '(' at column 1"},
        {"peek(1", "column 7: ')' missing for the '(' at column 5"},
        {"1 2", "column 3: unexpected '2'"},
        {"1 + )", "column 5: unexpected ')'"},
        {"12G", "column 1: bad number '12G'"},
        {"0x", "column 1: bad number '0x'"},
        {"$", "column 1: bad number '$'"},
        {"99999999999", "column 1: bad number '99999999999'"},
        {"102b", "column 1: bad number '102b'"},
        {"1 = 2", "column 3: unexpected '='"},
        {"AF''", "column 4: unexpected '''"},
        {"foo(1)", "column 1: unknown symbol 'foo'"},
    };
    for (const auto& [text, message] : cases) {
        std::string error;
        EXPECT_FALSE(Expression::Parse(text, Lookup, error)) << text;
        EXPECT_EQ(error, message) << text;
    }
}

// Input of any size or depth is refused with a message, never taken down.
TEST(Expression, RefusesWhatIsTooLargeOrDeep) {
    std::string error;
    EXPECT_FALSE(Expression::Parse(std::string(100000, '('), Lookup, error));
    EXPECT_EQ(error, "column 1001: expression longer than 1000 characters");
    EXPECT_FALSE(Expression::Parse(std::string(200, '(') + "1" + std::string(200, ')'), Lookup, error));
    EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
    EXPECT_FALSE(Expression::Parse(std::string(500, '-') + "1", Lookup, error));
    EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
    std::string chain = "1";
    for (int i = 0; i < 100; ++i) chain = "1+(" + chain + ")";
    EXPECT_FALSE(Expression::Parse(chain, Lookup, error));
    std::string flat = "1";
    for (int i = 0; i < 300; ++i) flat += "+1";
    std::optional<Expression> e = Expression::Parse(flat, Lookup, error);
    ASSERT_TRUE(e) << error;
    EXPECT_EQ(e->Evaluate(SampleMachine()), 301);
}

// Text made of pieces of the language at random: each is parsed and then
// evaluated, or refused with a column.
TEST(Expression, RandomTextIsParsedOrRefusedWithAColumn) {
    const char* pieces[] = {"1", "0x", "7Bh", "$", "#f", "0b1", "A", "AF'", "'", "ZF", "score", "scroe", "peek",
                            "peek16", "vpeek", "(", ")", "-", "+", "~", "!", "*", "/", "%", "<<", ">>", "<", "<=",
                            ">", ">=", "==", "!=", "&", "^", "|", "&&", "||", " ", "=", "@", "\t", "\x01"};
    std::mt19937 random(99);
    ArrayContext machine = SampleMachine();
    int parsed = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int i = random() % 12; i >= 0; --i) text += pieces[random() % std::size(pieces)];
        std::string error;
        std::optional<Expression> e = Expression::Parse(text, Lookup, error);
        if (e) {
            e->Evaluate(machine);
            ++parsed;
        } else {
            EXPECT_TRUE(error.starts_with("column ")) << text << ": " << error;
        }
    }
    EXPECT_GT(parsed, 0);
}

// Without symbols, a name that is no register is unknown; registers still work.
TEST(Expression, ParsesWithoutSymbols) {
    std::string error;
    EXPECT_FALSE(Expression::Parse("score", {}, error));
    EXPECT_EQ(error, "column 1: unknown symbol 'score'");
    std::optional<Expression> e = Expression::Parse("HL + 1", {}, error);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Evaluate(SampleMachine()), 0xBCDF);
    EXPECT_EQ(e->Text(), "HL + 1");
}

}  // namespace
