// SPDX-License-Identifier: GPL-3.0-or-later
// Expressions evaluated on a running machine: the processor's registers as
// its record holds them, memory as the processor sees it now, and the VRAM.
// Reading through it changes nothing: no mapper, sub-slot register or port
// sees the reads.
#pragma once
#include "debug/expression.h"

struct Machine;

namespace debugger {

class MachineContext : public ExpressionContext {
public:
    explicit MachineContext(const Machine& machine) : machine_(machine) {}
    // The registers are those of the processor record: inside the run loop,
    // valid where the loop has stored its own copies into it.
    uint16_t Register(RegisterId r) const override;
    uint8_t Peek(uint16_t address) const override;
    uint8_t VramPeek(uint32_t address) const override;

private:
    const Machine& machine_;
};

}  // namespace debugger
