// SPDX-License-Identifier: GPL-3.0-or-later
// The calls read off the stack: return addresses after a CALL or an RST are
// frames; other words (data pushed, a pushed register) are not.
#include "debug/call_stack.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

namespace {

class FlatMemory : public debugger::ExpressionContext {
public:
    std::array<uint8_t, 0x10000> memory{};
    uint16_t pc = 0, sp = 0;
    uint16_t Register(debugger::RegisterId r) const override {
        return r == debugger::RegisterId::PC ? pc : r == debugger::RegisterId::SP ? sp : 0;
    }
    uint8_t Peek(uint16_t a) const override { return memory[a]; }
    uint8_t VramPeek(uint32_t) const override { return 0; }
    void Poke(uint16_t at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) memory[at++] = b;
    }
    void PokeWord(uint16_t at, uint16_t word) { Poke(at, {uint8_t(word), uint8_t(word >> 8)}); }
};

}  // namespace

TEST(CallStack, FindsTheReturnAddressesOnTheStack) {
    FlatMemory m;
    m.memory.fill(0xFF);
    m.Poke(0x4000, {0xCD, 0x00, 0x50});   // CALL 5000h
    m.Poke(0x5000, {0xCC, 0x00, 0x60});   // CALL Z,6000h
    m.Poke(0x6000, {0xD7});               // RST 10h
    m.Poke(0x7000, {0x00});
    m.pc = 0x0010;
    m.sp = 0xEFF6;
    m.PokeWord(0xEFF6, 0x6001);   // after the RST
    m.PokeWord(0xEFF8, 0x1234);   // data pushed: after no call
    m.PokeWord(0xEFFA, 0x5003);   // after CALL Z
    m.PokeWord(0xEFFC, 0x7001);   // after FFh: empty memory, no RST 38h
    m.PokeWord(0xEFFE, 0x4003);   // after CALL
    const std::vector<debugger::StackFrame> frames = debugger::CallStack(m, 5);
    const std::vector<std::pair<uint16_t, uint16_t>> expected = {
        {0x0010, 0xEFF6}, {0x6001, 0xEFF6}, {0x5003, 0xEFFA}, {0x4003, 0xEFFE}};
    ASSERT_EQ(frames.size(), expected.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].pc, expected[i].first) << i;
        EXPECT_EQ(frames[i].stackSlot, expected[i].second) << i;
    }
    EXPECT_EQ(debugger::CallStack(m, 5, 2).size(), 2u);   // at most maxFrames
}
