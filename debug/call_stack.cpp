// SPDX-License-Identifier: GPL-3.0-or-later
#include "debug/call_stack.h"

namespace debugger {

namespace {

// Whether the instruction that ends just before address is a CALL (CALL nn,
// CALL cc,nn: three bytes) or an RST (one byte) that leads to a routine.
// RST 38h is left out: it is the interrupt's, and FFh fills empty memory.
bool FollowsACall(const ExpressionContext& m, uint16_t address) {
    const uint8_t call = m.Peek(uint16_t(address - 3));
    if (call == 0xCD || (call & 0xC7) == 0xC4) return true;
    const uint8_t rst = m.Peek(uint16_t(address - 1));
    return (rst & 0xC7) == 0xC7 && rst != 0xFF;
}

}  // namespace

std::vector<StackFrame> CallStack(const ExpressionContext& m, int depth, int maxFrames) {
    std::vector<StackFrame> frames;
    const uint16_t sp = m.Register(RegisterId::SP);
    frames.push_back({m.Register(RegisterId::PC), sp});
    for (int i = 0; i < depth && int(frames.size()) < maxFrames; ++i) {
        const uint16_t slot = uint16_t(sp + 2 * i);
        const uint16_t word = uint16_t(m.Peek(slot) | m.Peek(uint16_t(slot + 1)) << 8);
        if (FollowsACall(m, word)) frames.push_back({word, slot});
    }
    return frames;
}

}  // namespace debugger
