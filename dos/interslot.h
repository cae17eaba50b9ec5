// SPDX-License-Identifier: GPL-3.0-or-later
// The BIOS's inter-slot calls for programs that run with RAM in page 0: the
// page-0 entries RDSLT (000Ch), WRSLT (0014h), CALSLT (001Ch), ENASLT (0024h)
// and CALLF (0030h) jump to the resident part, whose traps land here. A slot
// is given as the BIOS gives it: bit 7 expanded, bits 3-2 the sub-slot,
// bits 1-0 the primary slot.
#pragma once
#include <cstdint>

struct Machine;
struct Z80Cpu;

namespace dos {

constexpr uint16_t RdsltTrap = 0xDE80, WrsltTrap = 0xDE88, CalsltTrap = 0xDE90, CalsltBackTrap = 0xDE95,
                   EnasltTrap = 0xDEA0, CallfTrap = 0xDEA8;
constexpr uint16_t RdsltEntry = 0x000C, WrsltEntry = 0x0014, CalsltEntry = 0x001C, EnasltEntry = 0x0024,
                   CallfEntry = 0x0030;

// The slots as they were before a CALSLT or CALLF, to put back after it.
struct SlotFrame {
    uint8_t primary = 0, subslot = 0;
    bool indexesKept = false;   // CALLF: IX and IY are the caller's again after
    uint16_t ix = 0, iy = 0;
};
constexpr int MostSlotFrames = 16;

void TrapRdslt(Machine& m, Z80Cpu& cpu);
void TrapWrslt(Machine& m, Z80Cpu& cpu);
void TrapCalslt(Machine& m, Z80Cpu& cpu);
void TrapCalsltBack(Machine& m, Z80Cpu& cpu);
void TrapEnaslt(Machine& m, Z80Cpu& cpu);
void TrapCallf(Machine& m, Z80Cpu& cpu);

}  // namespace dos
