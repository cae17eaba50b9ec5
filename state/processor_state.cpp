// SPDX-License-Identifier: GPL-3.0-or-later
// The Z80: its registers and the cycle budget of the slice under way. The
// cycle tables follow from the machine's start and are not saved.
#include "cpu/z80.h"
#include "machine/machine.h"
#include "state/serializers.h"

namespace {

constexpr int LongestTickPeriod = 1 << 20;

void Pair(StateArchive& a, Z80Pair& p) {
    a.Field(p.w);
}

}  // namespace

void Serialize(StateArchive& a, Z80Cpu& c) {
    for (Z80Pair* p : {&c.AF, &c.BC, &c.DE, &c.HL, &c.IX, &c.IY, &c.PC, &c.SP, &c.AltAF, &c.AltBC,
                       &c.AltDE, &c.AltHL})
        Pair(a, *p);
    a.Ranged(c.IFF1, 0, 1);
    a.Ranged(c.IFF2, 0, 1);
    a.Ranged(c.Halted, 0, 1);
    a.Ranged(c.IntMode, 0, 2);
    a.Field(c.I);
    a.Field(c.RCounter);
    a.Field(c.RStored);
}

void Serialize(StateArchive& a, Z80& z) {
    a.Field(z.regs);
    a.Ranged(z.CycleCounter, -LongestTickPeriod, LongestTickPeriod);
    a.Ranged(z.TickPeriod, 1, LongestTickPeriod);
    a.Field(z.InstructionCount);
}

void SerializeProcessor(StateArchive& a, Machine& m) {
    a.Begin("CPU ", 1);
    a.Field(m.cpu);
    a.End();
}
