// SPDX-License-Identifier: GPL-3.0-or-later
// A FAT12 disk as the disk system's file functions see it: the geometry
// from the boot sector, the FAT kept in memory and written back to every
// copy, directories (the root's fixed sectors, or a subdirectory's cluster
// chain) entry by entry, and file data by byte offset. Sectors come and go
// through a SectorDevice, so the same code serves an image, a host folder's
// view or a test's vector. Everything read from the disk is checked: a
// chain that loops, leaves the disk or ends early is an error, never a hang
// or a read out of bounds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dos {

constexpr int SectorBytes = 512;
constexpr int EntryBytes = 32;
constexpr int NameBytes = 11;   // "NAME    EXT", blank padded

struct SectorDevice {
    void* context = nullptr;
    bool (*read)(void* context, uint32_t sector, uint8_t* buffer) = nullptr;
    bool (*write)(void* context, uint32_t sector, const uint8_t* buffer) = nullptr;
};

enum class FatError : uint8_t {
    None,
    NotReady,       // a sector could not be read or written
    NotFound,
    Damaged,        // the boot sector, the FAT or a chain makes no sense
    DiskFull,
    DirectoryFull,
    Exists,
    BadName,
    ReadOnly,       // the entry's read-only attribute
    NotFile,        // a directory or volume name where a file was meant
    NotDirectory,
    NotEmpty,       // a directory that still holds entries
};

// Directory entry attributes.
constexpr uint8_t AttrReadOnly = 0x01, AttrHidden = 0x02, AttrSystem = 0x04, AttrVolume = 0x08,
                  AttrDirectory = 0x10, AttrArchive = 0x20;

struct DirEntry {
    char name[NameBytes] = {};
    uint8_t attributes = 0;
    uint16_t time = 0, date = 0;
    uint16_t firstCluster = 0;
    uint32_t size = 0;
};

// Where an entry lies: the directory it is in (0 the root, else its first
// cluster) and its number there.
struct EntryPlace {
    uint16_t directory = 0;
    uint32_t index = 0;
};

struct FatVolume {
    SectorDevice device;
    uint8_t media = 0;
    uint8_t sectorsPerCluster = 0;
    uint16_t reservedSectors = 0;
    uint8_t fatCount = 0;
    uint16_t rootEntries = 0;
    uint16_t sectorsPerFat = 0;
    uint32_t totalSectors = 0;
    uint32_t firstRootSector = 0;
    uint32_t firstDataSector = 0;
    uint32_t clusterCount = 0;   // data clusters, numbered from 2
    std::vector<uint8_t> fat;    // the first copy, as read
};

// Reads the boot sector and the FAT; Damaged when the geometry is not one
// of a FAT12 disk that fits its sectors.
FatError MountVolume(FatVolume& v, const SectorDevice& device);

// FAT entries: 0 free, FF7h bad, FF8h-FFFh the end of a chain.
uint16_t FatEntry(const FatVolume& v, uint16_t cluster);
void SetFatEntry(FatVolume& v, uint16_t cluster, uint16_t value);
// Writes the FAT to every copy.
FatError FlushFat(FatVolume& v);
bool IsValidCluster(const FatVolume& v, uint16_t cluster);
uint32_t FreeClusters(const FatVolume& v);
uint32_t ClusterBytes(const FatVolume& v);

// The clusters of a chain in order; Damaged when it loops, leaves the disk
// or reaches a free or bad cluster.
FatError ChainOf(const FatVolume& v, uint16_t first, std::vector<uint16_t>& chain);

// "NAME.EXT" to "NAME    EXT" (upper case; '*' fills the rest of its part
// with '?'); false for a name with characters no directory entry holds
// (path separators, control characters, ".." and the like).
bool ToEntryName(const std::string& text, char (&out)[NameBytes], bool wildcards);
// "NAME    EXT" to "NAME.EXT" ("NAME" without an extension).
std::string FromEntryName(const char* name);
bool NameMatches(const char* pattern, const char* name);

// The entry at index of a directory; NotFound past its end (or at the end
// marker, a first byte 0).
FatError ReadEntry(FatVolume& v, uint16_t directory, uint32_t index, DirEntry& out);
FatError WriteEntry(FatVolume& v, const EntryPlace& place, const DirEntry& entry);
// The first entry from index `from` on whose name matches the pattern (with
// '?') and whose attributes are allowed (hidden, system and directory
// entries only when asked for; the volume name only when asked for alone).
FatError FindEntry(FatVolume& v, uint16_t directory, const char* pattern, uint8_t allowed, uint32_t from,
                   DirEntry& out, EntryPlace& place);
// A new entry (size 0, no clusters, or a new directory with its "." and
// ".." entries) in a free place of the directory.
FatError CreateEntry(FatVolume& v, uint16_t directory, const char* name, uint8_t attributes, uint16_t date,
                     uint16_t time, DirEntry& out, EntryPlace& place);
// Frees the entry's clusters and marks it deleted.
FatError DeleteEntry(FatVolume& v, const EntryPlace& place, const DirEntry& entry);

// File data: count bytes at offset (fewer at the end of the file).
FatError ReadData(FatVolume& v, const DirEntry& entry, uint32_t offset, uint8_t* out, uint32_t count,
                  uint32_t& done);
// Writes count bytes at offset, growing the file (and its chain) as needed;
// the entry's size and first cluster are updated in `entry` and on disk.
FatError WriteData(FatVolume& v, DirEntry& entry, const EntryPlace& place, uint32_t offset, const uint8_t* data,
                   uint32_t count, uint32_t& done);
// Cuts the file to size bytes, freeing the clusters past it.
FatError TruncateData(FatVolume& v, DirEntry& entry, const EntryPlace& place, uint32_t size);

}  // namespace dos
