// SPDX-License-Identifier: GPL-3.0-or-later
// Primary slots, the sub-slot register of slot 3 and the page table.
#include <cstdint>

#include "machine/cartridge.h"
#include "machine/machine.h"
#include "machine/memory.h"

void RefreshPage(Machine& m, int p) {
    MemoryState& mem = m.memory;
    const int slot = mem.PageSlot[p];
    const int subslot = slot == 3 ? mem.PageSubslot[p] : 0;
    // Only slot 3-2 holds RAM, and only where the mapper shows an allocated block.
    mem.PageWritable[p] = subslot == 2 && mem.SlotMap[3][2][2 * p] != mem.EmptyPage;
    m.cpu.bus.PageTable[2 * p] = mem.SlotMap[slot][subslot][2 * p];
    m.cpu.bus.PageTable[2 * p + 1] = mem.SlotMap[slot][subslot][2 * p + 1];
    // The processor stores into RAM itself; everything else goes to WriteMemory.
    m.cpu.bus.WritePage[2 * p] = mem.PageWritable[p] ? m.cpu.bus.PageTable[2 * p] : nullptr;
    m.cpu.bus.WritePage[2 * p + 1] = mem.PageWritable[p] ? m.cpu.bus.PageTable[2 * p + 1] : nullptr;
}

void WritePrimarySlot(Machine& m, uint8_t value) {
    MemoryState& mem = m.memory;
    if (value == mem.PrimarySlotRegister) return;
    mem.PrimarySlotRegister = value;
    for (int p = 0; p < 4; ++p) {
        mem.PageSlot[p] = (value >> (2 * p)) & 3;
        RefreshPage(m, p);
    }
}

uint8_t ReadPrimarySlot(Machine& m) {
    return m.memory.PrimarySlotRegister;
}

void WriteSubslotRegister(Machine& m, uint8_t value) {
    MemoryState& mem = m.memory;
    if (value == mem.SubslotRegister) return;
    mem.SubslotRegister = value;
    for (int p = 0; p < 4; ++p) {
        // Remembered for every page; it takes effect once the page shows slot 3.
        mem.PageSubslot[p] = (value >> (2 * p)) & 3;
        if (mem.PageSlot[p] == 3) RefreshPage(m, p);
    }
}

// With page 3 in slot 3 the sub-slot register answers at FFFFh, inverted.
uint8_t ReadSubslotRegister(Machine& m) {
    if (m.memory.PageSlot[3] == 3) return static_cast<uint8_t>(~m.memory.SubslotRegister);
    return m.cpu.bus.PageTable[7][0x1FFF];
}

uint8_t ReadMemory(Machine& m, uint16_t address) {
    if (address == 0xFFFF) return ReadSubslotRegister(m);
    return m.cpu.bus.PageTable[address >> 13][address & 0x1FFF];
}

void WriteMemory(Machine& m, uint16_t address, uint8_t value) {
    if (address == 0xFFFF) {
        // Slot 3 takes FFFFh for its sub-slot register. Outside slot 3 the page
        // cannot be RAM, and the write never reaches cartridge hardware.
        if (m.memory.PageSlot[3] == 3) WriteSubslotRegister(m, value);
        return;
    }
    if (m.memory.PageWritable[address >> 14]) {
        m.cpu.bus.PageTable[address >> 13][address & 0x1FFF] = value;
    } else {
        CartridgeWrite(m, address, value);
    }
}
