// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/tape_boot.h"

#include <cstring>

#include "machine/machine.h"
#include "machine/memory.h"
#include "roms/tape_boot_image.h"

namespace {

constexpr int BootSlot = 1;   // cartridge A
constexpr int BootPage = 2;   // the 8 KB page at 4000h
static_assert(sizeof TapeBootImage <= PageSize8k);

}  // namespace

void PlaceTapeBoot(Machine& m) {
    MemoryState& mem = m.memory;
    std::memset(mem.TapeBootBlock, 0xFF, PageSize8k);
    std::memcpy(mem.TapeBootBlock, TapeBootImage, sizeof TapeBootImage);
    mem.SlotMap[BootSlot][0][BootPage] = mem.TapeBootBlock;
}

bool TapeBootPlaced(const Machine& m) {
    return m.memory.SlotMap[BootSlot][0][BootPage] == m.memory.TapeBootBlock;
}

void RemoveTapeBoot(Machine& m) {
    if (TapeBootPlaced(m)) m.memory.SlotMap[BootSlot][0][BootPage] = m.memory.EmptyPage;
}
