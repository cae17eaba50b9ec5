// SPDX-License-Identifier: GPL-3.0-or-later
// Slots, the RAM mapper with the RAM itself, the cartridges' bank registers
// and the ROM blocks a program changed. The page table and the slot map are
// rebuilt from the registers.
#include <cstring>

#include "machine/cartridge.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "state/serializers.h"

namespace {

int RamBlockCount(const MemoryState& mem) {
    int n = 0;
    while (n < MaxRamBlocks && mem.RamBlocks[n] && mem.RamBlocks[n] != mem.EmptyPage) n++;
    return n;
}

void SerializeRam(StateArchive& a, MemoryState& mem) {
    const int blocks = RamBlockCount(mem);
    a.Expect(uint64_t(blocks), "the state has another amount of RAM");
    for (int i = 0; i < blocks; i++) a.Sparse(mem.RamBlocks[i], RamBlockSize);
}

// Changed ROM blocks: their number and contents. Loading first puts every
// block back as it was at the start.
void SerializeRomChanges(StateArchive& a, Machine& m) {
    RomBlocks& r = m.state.rom;
    std::vector<uint32_t> changed;
    if (a.Saving()) changed = ChangedRomBlocks(r);
    const uint32_t blocks = uint32_t(r.blocks.size());
    const uint32_t count = a.Length(uint32_t(changed.size()), blocks);
    if (a.Loading()) RestoreRomBlocks(r);
    for (uint32_t k = 0; k < count && !a.Failed(); k++) {
        const uint32_t index = a.Length(a.Saving() ? changed[k] : 0, blocks - 1);
        if (index < blocks) a.Bytes(r.blocks[index], PageSize8k);
    }
}

}  // namespace

void SerializeMemory(StateArchive& a, Machine& m) {
    MemoryState& mem = m.memory;
    a.Begin("MEM ", 1);
    a.Field(mem.PrimarySlotRegister);
    a.Field(mem.SubslotRegister);
    for (uint8_t& slot : mem.PageSlot) a.Ranged(slot, 0, 3);
    for (uint8_t& subslot : mem.PageSubslot) a.Ranged(subslot, 0, 3);
    for (uint8_t& block : mem.MapperRegisters) a.Ranged(block, 0, mem.RamMask);
    SerializeRam(a, mem);
    SerializeRomChanges(a, m);
    a.End();

    CartridgeState& c = m.carts;
    a.Begin("CART", 1);
    for (int s = 0; s < 2; s++)
        for (uint16_t& bank : c.CartridgeBanks[s]) a.Ranged(bank, 0, MaxCartridgeBlocks);
    a.Field(c.SccRegisters);
    a.End();
}

void RebuildMemory(Machine& m) {
    ShowMapperBlocks(m);
    ShowCartridgeBanks(m);
    for (int p = 0; p < 4; p++) RefreshPage(m, p);
}
