// SPDX-License-Identifier: GPL-3.0-or-later
#include "debug/machine_context.h"

#include "machine/machine.h"

namespace debugger {

uint16_t MachineContext::Register(RegisterId r) const {
    const Z80Cpu& c = machine_.cpu.regs;
    switch (r) {
    case RegisterId::AF: return c.AF.w;
    case RegisterId::BC: return c.BC.w;
    case RegisterId::DE: return c.DE.w;
    case RegisterId::HL: return c.HL.w;
    case RegisterId::IX: return c.IX.w;
    case RegisterId::IY: return c.IY.w;
    case RegisterId::SP: return c.SP.w;
    case RegisterId::PC: return c.PC.w;
    case RegisterId::AF2: return c.AltAF.w;
    case RegisterId::BC2: return c.AltBC.w;
    case RegisterId::DE2: return c.AltDE.w;
    case RegisterId::HL2: return c.AltHL.w;
    case RegisterId::I: return c.I;
    case RegisterId::R: return static_cast<uint16_t>((c.RCounter & 0x7F) | (c.RStored & 0x80));
    }
    return 0;
}

// As the processor's data read does it (FFFFh is the sub-slot register where
// slot 3 is expanded), without the bus functions.
uint8_t MachineContext::Peek(uint16_t address) const {
    const MemoryState& mem = machine_.memory;
    if (address == 0xFFFF && mem.PageSlot[3] == 3) return static_cast<uint8_t>(~mem.SubslotRegister);
    const uint8_t* window = machine_.cpu.bus.PageTable[address >> 13];
    return window ? window[address & 0x1FFF] : 0xFF;
}

uint8_t MachineContext::VramPeek(uint32_t address) const {
    const uint8_t* vram = machine_.vdp.Vram;
    return vram ? vram[address & VramMask] : 0;
}

}  // namespace debugger
