// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/memory_disk.h"

#include <cstring>

#include "storage/disk_format.h"

namespace dos {

namespace {

bool ReadMemorySector(void* context, uint32_t sector, uint8_t* buffer) {
    const MemoryDisk& d = *static_cast<MemoryDisk*>(context);
    if ((uint64_t(sector) + 1) * SectorBytes > d.bytes.size()) return false;
    std::memcpy(buffer, d.bytes.data() + size_t(sector) * SectorBytes, SectorBytes);
    return true;
}

bool WriteMemorySector(void* context, uint32_t sector, const uint8_t* buffer) {
    MemoryDisk& d = *static_cast<MemoryDisk*>(context);
    if ((uint64_t(sector) + 1) * SectorBytes > d.bytes.size()) return false;
    std::memcpy(d.bytes.data() + size_t(sector) * SectorBytes, buffer, SectorBytes);
    return true;
}

}  // namespace

MemoryDisk EmptyDisk(uint8_t media) {
    const DiskFormat* format = FormatForMedia(media);
    MemoryDisk d;
    if (!format) return d;
    d.bytes.assign(size_t(format->totalSectors) * SectorBytes, 0);
    BuildBootSector(media, d.bytes.data());
    for (int copy = 0; copy < 2; ++copy) {
        uint8_t* fat = d.bytes.data() + size_t(1 + copy * format->sectorsPerFat) * SectorBytes;
        fat[0] = media;
        fat[1] = fat[2] = 0xFF;
    }
    return d;
}

SectorDevice DeviceOf(MemoryDisk& disk) {
    return {&disk, ReadMemorySector, WriteMemorySector};
}

}  // namespace dos
