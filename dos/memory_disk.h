// SPDX-License-Identifier: GPL-3.0-or-later
// A whole disk held in memory, as a sector device: a new empty disk, or the
// view a host folder is turned into.
#pragma once
#include <cstdint>
#include <vector>

#include "dos/fat_volume.h"

namespace dos {

struct MemoryDisk {
    std::vector<uint8_t> bytes;
};

// A freshly formatted disk of that media (F8h-FFh): boot sector, both FATs
// and an empty root directory, the data area zero.
MemoryDisk EmptyDisk(uint8_t media);
SectorDevice DeviceOf(MemoryDisk& disk);

}  // namespace dos
