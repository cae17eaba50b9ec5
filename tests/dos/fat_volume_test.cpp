// SPDX-License-Identifier: GPL-3.0-or-later
// The FAT12 layer under the disk system's file functions: files written
// across clusters read back byte for byte, space comes back when they go,
// directories grow, and a damaged disk is an error, never a hang or a read
// out of bounds.
#include "dos/fat_volume.h"

#include <gtest/gtest.h>

#include <cstring>

#include "dos/memory_disk.h"

using namespace dos;

namespace {

constexpr uint8_t DoubleSided = 0xF9;

struct Disk {
    MemoryDisk memory = EmptyDisk(DoubleSided);
    FatVolume v;
    Disk() { EXPECT_EQ(MountVolume(v, DeviceOf(memory)), FatError::None); }
};

std::string Name(const char* text) {
    char name[NameBytes];
    EXPECT_TRUE(ToEntryName(text, name, false)) << text;
    return std::string(name, NameBytes);
}

std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + i / 251);
    return bytes;
}

FatError Create(Disk& d, const char* text, DirEntry& e, EntryPlace& p, uint16_t directory = 0, uint8_t attributes = 0) {
    return CreateEntry(d.v, directory, Name(text).c_str(), attributes, 0x5A21, 0x6000, e, p);
}

}  // namespace

TEST(FatVolume, FilesReadBackAsWrittenAndGiveTheirSpaceBack) {
    Disk d;
    EXPECT_EQ(d.v.clusterCount, 713u);   // numbered 2 to 714
    const uint32_t freeAtStart = FreeClusters(d.v);
    DirEntry e;
    EntryPlace p;
    ASSERT_EQ(Create(d, "game.com", e, p), FatError::None);
    // In pieces that straddle sectors and clusters, then a hole past the end.
    const std::vector<uint8_t> data = Pattern(5000);
    uint32_t done = 0;
    ASSERT_EQ(WriteData(d.v, e, p, 0, data.data(), 700, done), FatError::None);
    ASSERT_EQ(WriteData(d.v, e, p, 700, data.data() + 700, 4300, done), FatError::None);
    EXPECT_EQ(done, 4300u);
    ASSERT_EQ(WriteData(d.v, e, p, 6000, data.data(), 10, done), FatError::None);
    EXPECT_EQ(e.size, 6010u);
    EXPECT_EQ(FreeClusters(d.v), freeAtStart - 6);   // 6010 bytes in 1 KB clusters

    // Mounted again from the sectors alone: the entry and the bytes are there.
    FatVolume again;
    ASSERT_EQ(MountVolume(again, DeviceOf(d.memory)), FatError::None);
    DirEntry found;
    EntryPlace where;
    ASSERT_EQ(FindEntry(again, 0, Name("GAME.COM").c_str(), 0, 0, found, where), FatError::None);
    EXPECT_EQ(found.size, 6010u);
    EXPECT_EQ(found.date, 0x5A21);
    std::vector<uint8_t> back(7000, 0xEE);
    ASSERT_EQ(ReadData(again, found, 0, back.data(), 7000, done), FatError::None);
    EXPECT_EQ(done, 6010u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
    EXPECT_TRUE(std::all_of(back.begin() + 5000, back.begin() + 6000, [](uint8_t b) { return b == 0; }));

    // Cut to 1500 bytes, then deleted: every cluster is free again.
    ASSERT_EQ(TruncateData(again, found, where, 1500), FatError::None);
    EXPECT_EQ(FreeClusters(again), freeAtStart - 2);
    ASSERT_EQ(DeleteEntry(again, where, found), FatError::None);
    EXPECT_EQ(FreeClusters(again), freeAtStart);
    EXPECT_EQ(FindEntry(again, 0, Name("GAME.COM").c_str(), 0, 0, found, where), FatError::NotFound);
}

TEST(FatVolume, DirectoriesFillAndGrow) {
    Disk d;
    DirEntry e;
    EntryPlace p;
    // The root has 112 places and cannot grow.
    for (int i = 0; i < 112; ++i)
        ASSERT_EQ(Create(d, ("F" + std::to_string(i)).c_str(), e, p), FatError::None) << i;
    EXPECT_EQ(Create(d, "ONEMORE", e, p), FatError::DirectoryFull);
    // A deleted place is taken again.
    ASSERT_EQ(FindEntry(d.v, 0, Name("F50").c_str(), 0, 0, e, p), FatError::None);
    ASSERT_EQ(DeleteEntry(d.v, p, e), FatError::None);
    ASSERT_EQ(Create(d, "ONEMORE", e, p), FatError::None);
    EXPECT_EQ(p.index, 50u);

    // A subdirectory grows a cluster at a time: 1000 entries and its own two.
    Disk s;
    DirEntry dir;
    EntryPlace dirPlace;
    ASSERT_EQ(Create(s, "SUB", dir, dirPlace, 0, AttrDirectory), FatError::None);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(Create(s, ("N" + std::to_string(i)).c_str(), e, p, dir.firstCluster), FatError::None) << i;
    std::vector<uint16_t> chain;
    ASSERT_EQ(ChainOf(s.v, dir.firstCluster, chain), FatError::None);
    EXPECT_EQ(chain.size(), 32u);   // 1002 entries, 32 to a cluster
    ASSERT_EQ(FindEntry(s.v, dir.firstCluster, Name("N999").c_str(), 0, 0, e, p), FatError::None);
    EXPECT_EQ(p.index, 1001u);
    ASSERT_EQ(ReadEntry(s.v, dir.firstCluster, 1, e), FatError::None);
    EXPECT_EQ(std::string(e.name, NameBytes), "..         ");
    EXPECT_EQ(e.firstCluster, 0);
    // Hidden from a plain search, found by one that allows directories.
    EXPECT_EQ(FindEntry(s.v, 0, "???????????", 0, 0, e, p), FatError::NotFound);
    EXPECT_EQ(FindEntry(s.v, 0, "???????????", AttrDirectory, 0, e, p), FatError::None);
}

TEST(FatVolume, AFullDiskRefusesWithoutLosingWhatItHolds) {
    Disk d;
    DirEntry big, small;
    EntryPlace bigPlace, smallPlace;
    ASSERT_EQ(Create(d, "BIG", big, bigPlace), FatError::None);
    const std::vector<uint8_t> data = Pattern(713 * 1024);
    uint32_t done = 0;
    ASSERT_EQ(WriteData(d.v, big, bigPlace, 0, data.data(), uint32_t(data.size()), done), FatError::None);
    EXPECT_EQ(FreeClusters(d.v), 0u);
    ASSERT_EQ(Create(d, "SMALL", small, smallPlace), FatError::None);
    EXPECT_EQ(WriteData(d.v, small, smallPlace, 0, data.data(), 1, done), FatError::DiskFull);
    EXPECT_EQ(WriteData(d.v, big, bigPlace, big.size, data.data(), 1, done), FatError::DiskFull);
    std::vector<uint8_t> back(data.size());
    ASSERT_EQ(ReadData(d.v, big, 0, back.data(), uint32_t(back.size()), done), FatError::None);
    EXPECT_TRUE(back == data);
}

TEST(FatVolume, DamagedDisksAreErrors) {
    // Chains that loop, leave the disk or stop short of the size.
    struct Chain {
        const char* what;
        uint16_t link;   // what the file's second cluster points to
    };
    for (const Chain& c : {Chain{"a loop", 2}, Chain{"past the disk", 900}, Chain{"a free cluster", 0}}) {
        SCOPED_TRACE(c.what);
        Disk d;
        DirEntry e;
        EntryPlace p;
        ASSERT_EQ(Create(d, "FILE", e, p), FatError::None);
        const std::vector<uint8_t> data = Pattern(3000);
        uint32_t done = 0;
        ASSERT_EQ(WriteData(d.v, e, p, 0, data.data(), 3000, done), FatError::None);   // clusters 2, 3, 4
        SetFatEntry(d.v, 3, c.link);
        std::vector<uint8_t> back(3000);
        EXPECT_EQ(ReadData(d.v, e, 0, back.data(), 3000, done), FatError::Damaged);
        EXPECT_EQ(WriteData(d.v, e, p, 2990, data.data(), 20, done), FatError::Damaged);
        // Deleting frees what the chain reaches, and ends.
        EXPECT_EQ(DeleteEntry(d.v, p, e), FatError::None);
    }
    // Boot sectors that describe no FAT12 disk.
    struct Boot {
        const char* what;
        int offset;
        uint8_t value;
    };
    for (const Boot& b : {Boot{"sector size", 0x0B, 0x80}, Boot{"cluster size 3", 0x0D, 3}, Boot{"no FAT", 0x10, 0},
                          Boot{"no root", 0x11, 0}, Boot{"no sectors", 0x13, 0}, Boot{"huge FAT", 0x16, 200},
                          Boot{"FAT too small", 0x16, 1}}) {
        SCOPED_TRACE(b.what);
        MemoryDisk m = EmptyDisk(DoubleSided);
        m.bytes[size_t(b.offset)] = b.value;
        if (b.offset == 0x13) m.bytes[0x14] = 0;
        FatVolume v;
        EXPECT_EQ(MountVolume(v, DeviceOf(m)), FatError::Damaged);
    }
    MemoryDisk none;
    FatVolume v;
    EXPECT_EQ(MountVolume(v, DeviceOf(none)), FatError::NotReady);
}

TEST(FatVolume, NamesBecomeEntryNamesOrAreRefused) {
    struct Case {
        const char* text;
        bool wildcards;
        const char* entry;   // null: refused
    };
    const Case cases[] = {
        {"game.com", false, "GAME    COM"}, {"AUTOEXEC.BAT", false, "AUTOEXECBAT"}, {"readme", false, "README     "},
        {"*.com", true, "????????COM"},    {"a?.*", true, "A?      ???"},      {"*.*", true, "???????????"},
        {"..", false, nullptr},            {".", false, nullptr},               {"../x", false, nullptr},
        {"a/b", false, nullptr},           {"a\\b", false, nullptr},           {"toolongname.com", false, nullptr},
        {"a.b.c", false, nullptr},         {"a.long", false, nullptr},         {"*.com", false, nullptr},
        {"", false, nullptr},              {".com", false, nullptr},           {"a b", false, nullptr},
    };
    for (const Case& c : cases) {
        char name[NameBytes];
        const bool ok = ToEntryName(c.text, name, c.wildcards);
        EXPECT_EQ(ok, c.entry != nullptr) << c.text;
        if (ok && c.entry) {
            EXPECT_EQ(std::string(name, NameBytes), c.entry) << c.text;
        }
    }
    EXPECT_EQ(FromEntryName("GAME    COM"), "GAME.COM");
    EXPECT_EQ(FromEntryName("README     "), "README");
}
