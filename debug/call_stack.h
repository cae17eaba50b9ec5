// SPDX-License-Identifier: GPL-3.0-or-later
// The calls the program is in, read off the Z80 stack as a debugger can:
// the Z80 keeps no frames, so every word on the stack that points just past
// a CALL or RST which would have returned there is taken for a return
// address (best effort: data pushed that happens to look like one is taken
// too, and a routine entered by a jump leaves no trace).
#pragma once
#include <cstdint>
#include <vector>

#include "debug/expression.h"

namespace debugger {

struct StackFrame {
    uint16_t pc = 0;          // where the frame's routine is now (the first: PC)
    uint16_t stackSlot = 0;   // where its return address lies (the first: SP)
};

// PC first, then the return addresses found in the depth words from SP
// up, the nearest first, at most maxFrames in all.
std::vector<StackFrame> CallStack(const ExpressionContext& machine, int depth = 64, int maxFrames = 16);

}  // namespace debugger
