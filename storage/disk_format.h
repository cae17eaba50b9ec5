// SPDX-License-Identifier: GPL-3.0-or-later
// The disk formats the drives know, by media descriptor, and the boot sector
// that formatting writes.
#pragma once
#include <cstdint>

struct Machine;

struct DiskFormat {
    int totalSectors;
    int sides;
    int rootEntries;
    int sectorsPerTrack;
    int sectorsPerFat;
    int sectorsPerCluster;
};

constexpr uint8_t FirstMedia = 0xF8;

// One row per media descriptor F8h..FFh.
constexpr DiskFormat DiskFormatTable[] = {
    {720, 1, 112, 9, 2, 2},    // F8h
    {1440, 2, 112, 9, 3, 2},   // F9h
    {640, 1, 112, 8, 1, 2},    // FAh
    {1280, 2, 112, 8, 2, 2},   // FBh
    {360, 1, 64, 9, 2, 1},     // FCh
    {720, 2, 112, 9, 2, 2},    // FDh
    {320, 1, 64, 8, 1, 1},     // FEh
    {640, 2, 112, 8, 1, 2},    // FFh
};

// The row of a media descriptor, or null below F8h.
const DiskFormat* FormatForMedia(uint8_t media);

// The boot sector of a new disk of the given media (F8h..FFh): the format's
// geometry, the OEM name "Tavodisk" and the MSX-DOS boot program.
void BuildBootSector(uint8_t media, uint8_t* sector);

// The double-sided 720 KB disk that a new image holds.
constexpr uint8_t DoubleSidedMedia = 0xF9;

// Formats the disk in the drive as MSX-DOS does: the boot sector, both FATs,
// an empty root directory and the data area. Protected when even the boot
// sector cannot be written, Fault when a later write fails.
enum class DiskWrite { Done, Protected, Fault };
DiskWrite WriteEmptyDisk(Machine& m, int drive, uint8_t media);
