// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/rom_blocks.h"

#include <cstring>
#include <unordered_set>

#include "machine/machine.h"

namespace {

bool InRam(const MemoryState& mem, const uint8_t* p) {
    for (const uint8_t* block : mem.RamBlocks)
        if (block && block != mem.EmptyPage && p >= block && p < block + RamBlockSize) return true;
    return false;
}

}  // namespace

void CollectRomBlocks(Machine& m, RomBlocks& r) {
    MemoryState& mem = m.memory;
    r = RomBlocks{};
    std::unordered_set<const uint8_t*> seen;
    auto add = [&](uint8_t* block) {
        if (!block || InRam(mem, block) || !seen.insert(block).second) return false;
        r.blocks.push_back(block);
        return true;
    };
    add(mem.EmptyPage);
    for (int s = 0; s < 2; s++) {
        Sha1Builder image;
        for (uint8_t* block : m.carts.CartridgeBlocks[s])
            if (add(block)) image.Add(block, PageSize8k);
        r.cartridges[s] = image.Finish();
    }
    Sha1Builder system;
    for (auto& slot : mem.SlotMap)
        for (auto& subslot : slot)
            for (uint8_t* block : subslot)
                if (add(block)) system.Add(block, PageSize8k);
    for (uint8_t* page : mem.PainterPages)
        if (page) {
            add(page);
            add(page + PageSize8k);
        }
    r.systemRoms = system.Finish();
    r.pristine.resize(r.blocks.size() * PageSize8k);
    for (size_t i = 0; i < r.blocks.size(); i++)
        std::memcpy(&r.pristine[i * PageSize8k], r.blocks[i], PageSize8k);
}

std::vector<uint32_t> ChangedRomBlocks(const RomBlocks& r) {
    std::vector<uint32_t> changed;
    for (size_t i = 0; i < r.blocks.size(); i++)
        if (std::memcmp(&r.pristine[i * PageSize8k], r.blocks[i], PageSize8k) != 0)
            changed.push_back(uint32_t(i));
    return changed;
}

void RestoreRomBlocks(RomBlocks& r) {
    for (uint32_t i : ChangedRomBlocks(r)) std::memcpy(r.blocks[i], &r.pristine[i * PageSize8k], PageSize8k);
}
