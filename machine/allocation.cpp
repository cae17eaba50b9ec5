// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's memory blocks: allocated once at start, released at shutdown.
#include <cstdlib>
#include <cstring>

#include "machine/cartridge.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "machine/messages.h"
#include "machine/system_roms.h"

namespace {

void PointEverythingAt(Machine& m, uint8_t* block) {
    MemoryState& mem = m.memory;
    for (auto& slot : mem.SlotMap)
        for (auto& subslot : slot)
            for (uint8_t*& page : subslot) page = block;
    for (uint8_t*& ram : mem.RamBlocks) ram = block;
    for (auto& cartridge : m.carts.CartridgeBlocks)
        for (uint8_t*& b : cartridge) b = block;
}

}  // namespace

bool AllocateEmptyPage(Machine& m) {
    Say(m, "Allocating 8kB for empty space...");
    MemoryState& mem = m.memory;
    mem.EmptyPage = static_cast<uint8_t*>(std::malloc(PageSize8k));
    m.carts.CartridgeBlockMask[0] = 0;
    m.carts.CartridgeBlockMask[1] = 0;
    PointEverythingAt(m, mem.EmptyPage);
    if (!mem.EmptyPage) {
        Say(m, "FAILED\n");
        return false;
    }
    std::memset(mem.EmptyPage, 0xFF, PageSize8k);
    return true;
}

bool AllocateRamBlocks(Machine& m) {
    MemoryState& mem = m.memory;
    Say(m, "OK\nAllocating %dx16kB RAM pages...", m.options.ram);
    const int count = m.options.ram < 0 ? 0 : m.options.ram > MaxRamBlocks ? MaxRamBlocks : m.options.ram;
    for (int i = 0; i < count; ++i) {
        auto* block = static_cast<uint8_t*>(std::calloc(1, RamBlockSize));
        if (!block) {
            Say(m, "FAILED\n");
            return false;
        }
        mem.RamBlocks[i] = block;
    }
    mem.RamMask = BlockNumberMask(count);
    return true;
}

void ReleaseMachineMemory(Machine& m) {
    MemoryState& mem = m.memory;
    ReleaseCartridges(m);
    ReleaseSystemRoms(m);
    for (uint8_t*& block : mem.RamBlocks) {
        if (block != mem.EmptyPage) std::free(block);
    }
    std::free(mem.EmptyPage);
    mem.EmptyPage = nullptr;
    PointEverythingAt(m, nullptr);
    for (uint8_t*& window : m.cpu.bus.PageTable) window = nullptr;
    for (bool& writable : mem.PageWritable) writable = false;
}
