// SPDX-License-Identifier: GPL-3.0-or-later
// Every 8 KB block of the machine that is not RAM: the system ROMs, the
// cartridge images, the choice page and the empty page.
//
// They are not saved: a state names its cartridges by their SHA-1 and the
// machine loads the same files. But the processor's stack goes straight
// through the page table, so a program can change a ROM block or the empty
// page with a PUSH. The table keeps every block as it was when the machine
// started, so that a state carries only the blocks a program changed, and a
// load puts every other block back as it was.
#pragma once
#include <cstdint>
#include <vector>

#include "state/media_hash.h"

struct Machine;

struct RomBlocks {
    std::vector<uint8_t*> blocks;    // in a fixed order: the same in every run of the machine
    std::vector<uint8_t> pristine;   // their contents at the start, 8 KB each
    // The system ROMs (every ROM block outside the cartridge slots) and each
    // cartridge image as loaded, to tell a state made with other ones.
    Sha1 systemRoms{}, cartridges[2]{};
};

// Collects the blocks once the ROMs and cartridges are loaded.
void CollectRomBlocks(Machine& m, RomBlocks& r);
// The blocks whose contents differ from the start.
std::vector<uint32_t> ChangedRomBlocks(const RomBlocks& r);
// Every block back to its contents at the start.
void RestoreRomBlocks(RomBlocks& r);
