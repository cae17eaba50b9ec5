// SPDX-License-Identifier: GPL-3.0-or-later
// The RAM mapper of slot 3-2: ports FCh-FFh choose the 16 KB block of each page.
#include <cstring>

#include "machine/machine.h"
#include "machine/memory.h"
#include "machine/messages.h"

namespace {

// An absent block is the 8 KB empty page: both halves of the page show it.
void ShowRamBlock(MemoryState& mem, int p, int block) {
    uint8_t* first = mem.RamBlocks[block];
    mem.SlotMap[3][2][2 * p] = first;
    mem.SlotMap[3][2][2 * p + 1] = first == mem.EmptyPage ? first : first + PageSize8k;
}

}  // namespace

void WriteMapper(Machine& m, int page, uint8_t value) {
    MemoryState& mem = m.memory;
    const int p = page & 3;
    const uint8_t block = value & mem.RamMask;
    if (block == mem.MapperRegisters[p]) return;
    Trace(m, VerboseMapperTrace, "RAM-MAPPER: block %d at %Xh\n", block, p * 0x4000);
    mem.MapperRegisters[p] = block;
    ShowRamBlock(mem, p, block);
    if (mem.PageSlot[p] == 3 && mem.PageSubslot[p] == 2) RefreshPage(m, p);
}

// The bits above the mapper's size read as 1.
uint8_t ReadMapper(Machine& m, int page) {
    return static_cast<uint8_t>(~m.memory.RamMask | m.memory.MapperRegisters[page & 3]);
}

void ShowMapperBlocks(Machine& m) {
    for (int p = 0; p < 4; ++p) ShowRamBlock(m.memory, p, m.memory.MapperRegisters[p]);
}

void InitializeMemoryMap(Machine& m) {
    MemoryState& mem = m.memory;
    mem.SubslotRegister = 0;
    mem.PrimarySlotRegister = 0;
    for (int p = 0; p < 4; ++p) {
        mem.PageSlot[p] = 0;
        mem.PageSubslot[p] = 0;
        mem.MapperRegisters[p] = static_cast<uint8_t>(3 - p);
        ShowRamBlock(mem, p, 3 - p);
        RefreshPage(m, p);
    }
}

void ResetSlotsAndRam(Machine& m) {
    WritePrimarySlot(m, 0);
    WriteSubslotRegister(m, 0);
    for (uint8_t* block : m.memory.RamBlocks) {
        if (block && block != m.memory.EmptyPage) std::memset(block, 0, RamBlockSize);
    }
}
