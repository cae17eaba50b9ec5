// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/fat_volume.h"

#include <algorithm>
#include <cstring>

namespace dos {

namespace {

constexpr uint16_t EndOfChain = 0xFFF;
constexpr uint16_t FirstEndMarker = 0xFF8;
constexpr uint16_t BadCluster = 0xFF7;
constexpr uint32_t MostFat12Clusters = 4084;
constexpr uint8_t DeletedMark = 0xE5;

uint16_t Word(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

void PutWord(uint8_t* p, uint16_t value) {
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

bool ReadSectorOf(const FatVolume& v, uint32_t sector, uint8_t* buffer) {
    return sector < v.totalSectors && v.device.read(v.device.context, sector, buffer);
}

bool WriteSectorOf(const FatVolume& v, uint32_t sector, const uint8_t* buffer) {
    return sector < v.totalSectors && v.device.write && v.device.write(v.device.context, sector, buffer);
}

uint32_t FirstSectorOf(const FatVolume& v, uint16_t cluster) {
    return v.firstDataSector + uint32_t(cluster - 2) * v.sectorsPerCluster;
}

void DecodeEntry(const uint8_t* p, DirEntry& e) {
    std::memcpy(e.name, p, NameBytes);
    e.attributes = p[11];
    e.time = Word(p + 22);
    e.date = Word(p + 24);
    e.firstCluster = Word(p + 26);
    e.size = uint32_t(p[28] | p[29] << 8 | p[30] << 16 | uint32_t(p[31]) << 24);
}

void EncodeEntry(const DirEntry& e, uint8_t* p) {
    std::memset(p, 0, EntryBytes);
    std::memcpy(p, e.name, NameBytes);
    p[11] = e.attributes;
    PutWord(p + 22, e.time);
    PutWord(p + 24, e.date);
    PutWord(p + 26, e.firstCluster);
    for (int i = 0; i < 4; ++i) p[28 + i] = uint8_t(e.size >> (8 * i));
}

// The sector that holds entry `index` of a directory, and the entry's offset
// there; NotFound past the directory's end.
FatError EntrySector(const FatVolume& v, uint16_t directory, uint32_t index, uint32_t& sector, uint32_t& offset) {
    constexpr uint32_t PerSector = SectorBytes / EntryBytes;
    offset = (index % PerSector) * EntryBytes;
    if (directory == 0) {
        if (index >= v.rootEntries) return FatError::NotFound;
        sector = v.firstRootSector + index / PerSector;
        return FatError::None;
    }
    std::vector<uint16_t> chain;
    if (FatError e = ChainOf(v, directory, chain); e != FatError::None) return e;
    const uint32_t perCluster = PerSector * v.sectorsPerCluster;
    if (index / perCluster >= chain.size()) return FatError::NotFound;
    sector = FirstSectorOf(v, chain[index / perCluster]) + (index % perCluster) / PerSector;
    return FatError::None;
}

// A free cluster, marked as the end of a chain; 0 when the disk is full.
uint16_t TakeCluster(FatVolume& v) {
    for (uint16_t c = 2; c < v.clusterCount + 2; ++c)
        if (FatEntry(v, c) == 0) {
            SetFatEntry(v, c, EndOfChain);
            return c;
        }
    return 0;
}

FatError ZeroCluster(FatVolume& v, uint16_t cluster) {
    const uint8_t zeros[SectorBytes] = {};
    for (uint32_t s = 0; s < v.sectorsPerCluster; ++s)
        if (!WriteSectorOf(v, FirstSectorOf(v, cluster) + s, zeros)) return FatError::NotReady;
    return FatError::None;
}

// Grows a directory by a cleared cluster; the root cannot grow.
FatError GrowDirectory(FatVolume& v, uint16_t directory) {
    if (directory == 0) return FatError::DirectoryFull;
    std::vector<uint16_t> chain;
    if (FatError e = ChainOf(v, directory, chain); e != FatError::None) return e;
    const uint16_t added = TakeCluster(v);
    if (added == 0) return FatError::DiskFull;
    SetFatEntry(v, chain.back(), added);
    if (FatError e = ZeroCluster(v, added); e != FatError::None) return e;
    return FlushFat(v);
}

// The chain of a file, grown (or started) to hold `bytes`.
FatError ChainFor(FatVolume& v, DirEntry& entry, uint32_t bytes, std::vector<uint16_t>& chain) {
    chain.clear();
    if (entry.firstCluster != 0)
        if (FatError e = ChainOf(v, entry.firstCluster, chain); e != FatError::None) return e;
    const uint32_t need = (bytes + ClusterBytes(v) - 1) / ClusterBytes(v);
    if (need > chain.size() && need - chain.size() > FreeClusters(v)) return FatError::DiskFull;
    while (chain.size() < need) {
        const uint16_t c = TakeCluster(v);
        if (chain.empty()) entry.firstCluster = c;
        else SetFatEntry(v, chain.back(), c);
        chain.push_back(c);
    }
    return FatError::None;
}

bool NameCharacterAllowed(char c) {
    static constexpr char Refused[] = "\"*+,./:;<=>?[\\]|";
    return uint8_t(c) > 0x20 && uint8_t(c) != 0x7F && std::strchr(Refused, c) == nullptr;
}

// One part of a name (at most `size` characters) into its blank-padded field.
bool PartToField(const std::string& part, char* field, size_t size, bool wildcards) {
    std::memset(field, ' ', size);
    for (size_t i = 0; i < part.size(); ++i) {
        const char c = part[i];
        if (wildcards && c == '*') {
            std::memset(field + i, '?', size - std::min(i, size));
            return true;
        }
        if (i >= size) return false;
        if (wildcards && c == '?') {
            field[i] = '?';
            continue;
        }
        if (!NameCharacterAllowed(c)) return false;
        field[i] = char(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    return true;
}

}  // namespace

FatError MountVolume(FatVolume& v, const SectorDevice& device) {
    v = FatVolume{};
    v.device = device;
    uint8_t boot[SectorBytes];
    v.totalSectors = 1;
    if (!device.read || !ReadSectorOf(v, 0, boot)) return FatError::NotReady;
    v.sectorsPerCluster = boot[0x0D];
    v.reservedSectors = Word(boot + 0x0E);
    v.fatCount = boot[0x10];
    v.rootEntries = Word(boot + 0x11);
    v.totalSectors = Word(boot + 0x13);
    v.media = boot[0x15];
    v.sectorsPerFat = Word(boot + 0x16);
    const bool powerOfTwo = v.sectorsPerCluster != 0 && (v.sectorsPerCluster & (v.sectorsPerCluster - 1)) == 0;
    if (Word(boot + 0x0B) != SectorBytes || !powerOfTwo || v.reservedSectors == 0 || v.fatCount == 0 ||
        v.fatCount > 4 || v.rootEntries == 0 || v.rootEntries % (SectorBytes / EntryBytes) != 0 ||
        v.sectorsPerFat == 0 || v.sectorsPerFat > 12)
        return FatError::Damaged;
    v.firstRootSector = v.reservedSectors + uint32_t(v.fatCount) * v.sectorsPerFat;
    v.firstDataSector = v.firstRootSector + uint32_t(v.rootEntries) * EntryBytes / SectorBytes;
    if (v.firstDataSector >= v.totalSectors) return FatError::Damaged;
    v.clusterCount = (v.totalSectors - v.firstDataSector) / v.sectorsPerCluster;
    // Every cluster needs its FAT entry (one and a half bytes each).
    const uint32_t fatBytes = uint32_t(v.sectorsPerFat) * SectorBytes;
    if (v.clusterCount == 0 || v.clusterCount > MostFat12Clusters || (v.clusterCount + 2) * 3 / 2 + 1 > fatBytes)
        return FatError::Damaged;
    v.fat.resize(fatBytes);
    for (uint32_t s = 0; s < v.sectorsPerFat; ++s)
        if (!ReadSectorOf(v, v.reservedSectors + s, v.fat.data() + s * SectorBytes)) return FatError::NotReady;
    return FatError::None;
}

uint16_t FatEntry(const FatVolume& v, uint16_t cluster) {
    const size_t at = size_t(cluster) * 3 / 2;
    if (at + 1 >= v.fat.size()) return BadCluster;
    const uint16_t pair = uint16_t(v.fat[at] | v.fat[at + 1] << 8);
    return cluster & 1 ? pair >> 4 : pair & 0xFFF;
}

void SetFatEntry(FatVolume& v, uint16_t cluster, uint16_t value) {
    const size_t at = size_t(cluster) * 3 / 2;
    if (at + 1 >= v.fat.size()) return;
    value &= 0xFFF;
    if (cluster & 1) {
        v.fat[at] = uint8_t((v.fat[at] & 0x0F) | (value << 4));
        v.fat[at + 1] = uint8_t(value >> 4);
    } else {
        v.fat[at] = uint8_t(value);
        v.fat[at + 1] = uint8_t((v.fat[at + 1] & 0xF0) | (value >> 8));
    }
}

FatError FlushFat(FatVolume& v) {
    for (uint32_t copy = 0; copy < v.fatCount; ++copy)
        for (uint32_t s = 0; s < v.sectorsPerFat; ++s)
            if (!WriteSectorOf(v, v.reservedSectors + copy * v.sectorsPerFat + s, v.fat.data() + s * SectorBytes))
                return FatError::NotReady;
    return FatError::None;
}

bool IsValidCluster(const FatVolume& v, uint16_t cluster) {
    return cluster >= 2 && cluster < v.clusterCount + 2;
}

uint32_t FreeClusters(const FatVolume& v) {
    uint32_t free = 0;
    for (uint16_t c = 2; c < v.clusterCount + 2; ++c) free += FatEntry(v, c) == 0;
    return free;
}

uint32_t ClusterBytes(const FatVolume& v) {
    return uint32_t(v.sectorsPerCluster) * SectorBytes;
}

FatError ChainOf(const FatVolume& v, uint16_t first, std::vector<uint16_t>& chain) {
    chain.clear();
    for (uint16_t c = first;;) {
        if (!IsValidCluster(v, c) || chain.size() >= v.clusterCount) return FatError::Damaged;
        chain.push_back(c);
        const uint16_t next = FatEntry(v, c);
        if (next >= FirstEndMarker) return FatError::None;
        c = next;
    }
}

bool ToEntryName(const std::string& text, char (&out)[NameBytes], bool wildcards) {
    if (text.empty() || text == "." || text == "..") return false;
    const size_t dot = text.find('.');
    const std::string base = text.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (base.empty() || extension.find('.') != std::string::npos) return false;
    return PartToField(base, out, 8, wildcards) && PartToField(extension, out + 8, 3, wildcards);
}

std::string FromEntryName(const char* name) {
    std::string base(name, 8), extension(name + 8, 3);
    base.erase(base.find_last_not_of(' ') + 1);
    extension.erase(extension.find_last_not_of(' ') + 1);
    return extension.empty() ? base : base + "." + extension;
}

bool NameMatches(const char* pattern, const char* name) {
    for (int i = 0; i < NameBytes; ++i)
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    return true;
}

FatError ReadEntry(FatVolume& v, uint16_t directory, uint32_t index, DirEntry& out) {
    uint32_t sector = 0, offset = 0;
    if (FatError e = EntrySector(v, directory, index, sector, offset); e != FatError::None) return e;
    uint8_t buffer[SectorBytes];
    if (!ReadSectorOf(v, sector, buffer)) return FatError::NotReady;
    if (buffer[offset] == 0) return FatError::NotFound;
    DecodeEntry(buffer + offset, out);
    return FatError::None;
}

FatError WriteEntry(FatVolume& v, const EntryPlace& place, const DirEntry& entry) {
    uint32_t sector = 0, offset = 0;
    if (FatError e = EntrySector(v, place.directory, place.index, sector, offset); e != FatError::None) return e;
    uint8_t buffer[SectorBytes];
    if (!ReadSectorOf(v, sector, buffer)) return FatError::NotReady;
    EncodeEntry(entry, buffer + offset);
    return WriteSectorOf(v, sector, buffer) ? FatError::None : FatError::NotReady;
}

FatError FindEntry(FatVolume& v, uint16_t directory, const char* pattern, uint8_t allowed, uint32_t from,
                   DirEntry& out, EntryPlace& place) {
    for (uint32_t index = from;; ++index) {
        DirEntry e;
        if (FatError error = ReadEntry(v, directory, index, e); error != FatError::None) return error;
        if (uint8_t(e.name[0]) == DeletedMark) continue;
        // The volume name shows only to a search for it alone.
        const bool volume = e.attributes & AttrVolume;
        if (volume != (allowed == AttrVolume)) continue;
        if (!volume && (e.attributes & (AttrHidden | AttrSystem | AttrDirectory) & ~allowed)) continue;
        if (!NameMatches(pattern, e.name)) continue;
        out = e;
        place = {directory, index};
        return FatError::None;
    }
}

FatError CreateEntry(FatVolume& v, uint16_t directory, const char* name, uint8_t attributes, uint16_t date,
                     uint16_t time, DirEntry& out, EntryPlace& place) {
    uint32_t index = 0;
    for (;; ++index) {
        uint32_t sector = 0, offset = 0;
        FatError e = EntrySector(v, directory, index, sector, offset);
        if (e == FatError::NotFound) e = GrowDirectory(v, directory);
        if (e != FatError::None) return e;
        if (EntrySector(v, directory, index, sector, offset) != FatError::None) return FatError::Damaged;
        uint8_t buffer[SectorBytes];
        if (!ReadSectorOf(v, sector, buffer)) return FatError::NotReady;
        if (buffer[offset] == 0 || buffer[offset] == DeletedMark) break;
    }
    out = DirEntry{};
    std::memcpy(out.name, name, NameBytes);
    out.attributes = attributes;
    out.date = date;
    out.time = time;
    place = {directory, index};
    if (attributes & AttrDirectory) {
        // A directory starts with "." (itself) and ".." (its parent, 0 the root).
        const uint16_t cluster = TakeCluster(v);
        if (cluster == 0) return FatError::DiskFull;
        if (FatError e = ZeroCluster(v, cluster); e != FatError::None) return e;
        if (FatError e = FlushFat(v); e != FatError::None) return e;
        out.firstCluster = cluster;
        DirEntry self = out, parent = out;
        std::memcpy(self.name, ".          ", NameBytes);
        std::memcpy(parent.name, "..         ", NameBytes);
        parent.firstCluster = directory;
        if (FatError e = WriteEntry(v, {cluster, 0}, self); e != FatError::None) return e;
        if (FatError e = WriteEntry(v, {cluster, 1}, parent); e != FatError::None) return e;
    }
    return WriteEntry(v, place, out);
}

FatError DeleteEntry(FatVolume& v, const EntryPlace& place, const DirEntry& entry) {
    if (entry.firstCluster != 0) {
        std::vector<uint16_t> chain;
        // A damaged chain is freed as far as it goes.
        ChainOf(v, entry.firstCluster, chain);
        for (uint16_t c : chain) SetFatEntry(v, c, 0);
        if (FatError e = FlushFat(v); e != FatError::None) return e;
    }
    DirEntry deleted = entry;
    deleted.name[0] = char(DeletedMark);
    return WriteEntry(v, place, deleted);
}

FatError ReadData(FatVolume& v, const DirEntry& entry, uint32_t offset, uint8_t* out, uint32_t count,
                  uint32_t& done) {
    done = 0;
    if (offset >= entry.size) return FatError::None;
    count = std::min(count, entry.size - offset);
    std::vector<uint16_t> chain;
    if (FatError e = ChainOf(v, entry.firstCluster, chain); e != FatError::None) return e;
    const uint32_t clusterBytes = ClusterBytes(v);
    uint8_t buffer[SectorBytes];
    while (done < count) {
        const uint32_t at = offset + done;
        if (at / clusterBytes >= chain.size()) return FatError::Damaged;   // the chain ends before the size
        const uint32_t sector = FirstSectorOf(v, chain[at / clusterBytes]) + (at % clusterBytes) / SectorBytes;
        if (!ReadSectorOf(v, sector, buffer)) return FatError::NotReady;
        const uint32_t within = at % SectorBytes, n = std::min(count - done, uint32_t(SectorBytes) - within);
        std::memcpy(out + done, buffer + within, n);
        done += n;
    }
    return FatError::None;
}

FatError WriteData(FatVolume& v, DirEntry& entry, const EntryPlace& place, uint32_t offset, const uint8_t* data,
                   uint32_t count, uint32_t& done) {
    done = 0;
    if (count == 0) return FatError::None;
    if (uint64_t(offset) + count > 0xFFFFFFFFull) return FatError::DiskFull;
    std::vector<uint16_t> chain;
    const uint32_t end = std::max(entry.size, offset + count);
    FatError grown = ChainFor(v, entry, end, chain);
    if (grown != FatError::None) return grown;
    if (FatError e = FlushFat(v); e != FatError::None) return e;
    const uint32_t clusterBytes = ClusterBytes(v);
    uint8_t buffer[SectorBytes];
    // Bytes between the old end and the offset read as zeros.
    for (uint32_t at = entry.size; at < offset;) {
        const uint32_t sector = FirstSectorOf(v, chain[at / clusterBytes]) + (at % clusterBytes) / SectorBytes;
        const uint32_t within = at % SectorBytes, n = std::min(offset - at, uint32_t(SectorBytes) - within);
        if (!ReadSectorOf(v, sector, buffer)) return FatError::NotReady;
        std::memset(buffer + within, 0, n);
        if (!WriteSectorOf(v, sector, buffer)) return FatError::NotReady;
        at += n;
    }
    while (done < count) {
        const uint32_t at = offset + done;
        const uint32_t sector = FirstSectorOf(v, chain[at / clusterBytes]) + (at % clusterBytes) / SectorBytes;
        const uint32_t within = at % SectorBytes, n = std::min(count - done, uint32_t(SectorBytes) - within);
        if (n < SectorBytes && !ReadSectorOf(v, sector, buffer)) return FatError::NotReady;
        std::memcpy(buffer + within, data + done, n);
        if (!WriteSectorOf(v, sector, buffer)) return FatError::NotReady;
        done += n;
    }
    entry.size = end;
    entry.attributes |= AttrArchive;
    return WriteEntry(v, place, entry);
}

FatError TruncateData(FatVolume& v, DirEntry& entry, const EntryPlace& place, uint32_t size) {
    if (size >= entry.size) return FatError::None;
    std::vector<uint16_t> chain;
    if (entry.firstCluster != 0)
        if (FatError e = ChainOf(v, entry.firstCluster, chain); e != FatError::None) return e;
    const size_t keep = (size + ClusterBytes(v) - 1) / ClusterBytes(v);
    for (size_t i = keep; i < chain.size(); ++i) SetFatEntry(v, chain[i], 0);
    if (keep == 0) entry.firstCluster = 0;
    else if (keep <= chain.size()) SetFatEntry(v, chain[keep - 1], EndOfChain);
    if (FatError e = FlushFat(v); e != FatError::None) return e;
    entry.size = size;
    return WriteEntry(v, place, entry);
}

}  // namespace dos
