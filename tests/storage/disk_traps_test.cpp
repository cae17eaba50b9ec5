// SPDX-License-Identifier: GPL-3.0-or-later
// The disk ROM's entries, called by our Z80 program through slot 3-1 on the
// C-BIOS MSX2, on plain, short, broken and multi-disk images.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "host/host.h"
#include "machine/machine.h"
#include "tests/machine/machine_fixture.h"
#include "tests/support/trap_caller.h"

namespace {

// Entry addresses of the disk ROM, three bytes apart from 4010h; each run.calls row starts with
// one of them, followed by the AF, BC, DE and HL it is called with, in that order.
constexpr uint16_t Phydio = 0x4010, Dskchg = 0x4013, Getdpb = 0x4016, Choice = 0x4019,
                   Dskfmt = 0x401C, DriveOff = 0x401F;
// Bytes per sector; every offset into an image below is a sector number times this.
constexpr int Sector = 512;
// One 720 KB disk: 1440 × 512 = 737280 bytes, also the stride between the disks of a multi-disk
// image.
constexpr int DiskSectors = 1440;
constexpr uint16_t Read = 0x0000, Write = 0x0001;   // F: carry clear / set

// Drive in A, flag byte in F: drive 1 with Write gives 0101h.
uint16_t DriveAndFlags(int drive, uint16_t flags) {
    return uint16_t(drive << 8 | flags);
}

// Byte i of sector s of disk d: the sector number first, then the disk.
uint8_t TagByte(int d, int s, int i) {
    // The first three bytes name the sector and its disk, so a transfer from the wrong place or
    // the wrong disk shows in them; sector 1436 (059Ch) starts 9Ch 05h.
    if (i == 0) return uint8_t(s);
    if (i == 1) return uint8_t(s >> 8);
    if (i == 2) return uint8_t(d);
    // The rest only varies through the sector; s * 7 + i is cut to eight bits.
    return uint8_t(s * 7 + i);
}

// A 720 KB disk (media F9h) of tagged sectors with a valid boot sector.
std::vector<uint8_t> TaggedDisk(int d, int sectors = DiskSectors) {
    // Every sector, sector 0 included, is tagged first; the fields then overwrite parts of sector
    // 0 but leave its bytes 0 to 2, so byte 2 of a boot sector still holds the disk index.
    std::vector<uint8_t> disk(size_t(sectors) * Sector);
    for (int s = 0; s < sectors; s++)
        for (int i = 0; i < Sector; i++) disk[size_t(s) * Sector + i] = TagByte(d, s, i);
    // Offset and value pairs: 0200h bytes per sector, 2 sectors per cluster, 1 reserved sector, 2
    // FATs, 112 root entries, 05A0h = 1440 sectors and media F9h.
    const std::array<std::pair<int, int>, 10> fields = {{
        {0x0B, 0x00}, {0x0C, 0x02}, {0x0D, 2}, {0x0E, 1}, {0x0F, 0}, {0x10, 2},
        {0x11, 112}, {0x13, 0xA0}, {0x14, 0x05}, {0x15, 0xF9}}};
    // With zero sectors the vector is empty, so sector 0 is written only when it exists.
    if (sectors > 0) {
        for (auto [offset, value] : fields) disk[offset] = uint8_t(value);
        // 3 sectors per FAT, as a 16-bit word at 16h.
        disk[0x16] = 3;
        disk[0x17] = 0;
    }
    return disk;
}

std::vector<uint8_t> SectorOf(const std::vector<uint8_t>& image, long long offset) {
    // The caller keeps offset + 512 within the image; the iterators are not checked.
    return {image.begin() + offset, image.begin() + offset + Sector};
}

std::vector<uint8_t> Memory(Machine& m, uint16_t address, int size) {
    std::vector<uint8_t> bytes;
    // One byte at a time through MapperRam; the address is cut to 16 bits, so a range past FFFFh
    // wraps to 0000h.
    for (int i = 0; i < size; i++) bytes.push_back(MapperRam(m, uint16_t(address + i)));
    return bytes;
}

// The disk parameter block from offset 1 on, as GETDPB writes it.
std::vector<uint8_t> Dpb(Machine& m, uint16_t address) {
    // 18 bytes, compared against Dpb720k or the 360 KB block in the DSKFMT test.
    return Memory(m, uint16_t(address + 1), 18);
}

// The numbers follow from the boot sector TaggedDisk writes: 0Eh = 14 = 1 reserved + 2 × 3 FAT
// sectors + 7 directory sectors (112 × 32 / 512), 02CAh = 714 = (1440 − 14) / 2 + 1, and 07h = 1 +
// 2 × 3.
const std::vector<uint8_t> Dpb720k = {0xF9, 0x00, 0x02, 0x0F, 0x04, 0x01, 0x02, 0x01, 0x00,
                                      0x02, 0x70, 0x0E, 0x00, 0xCA, 0x02, 0x03, 0x07, 0x00};

class DiskTraps : public CbiosProgramTest {};

}  // namespace

TEST_F(DiskTraps, PhydioMovesSectorsAndStopsAtTheEnds) {
    const std::string image = dir.File("a.dsk");
    const std::vector<uint8_t> disk = TaggedDisk(0);
    WriteWholeFile(image, disk);
    std::vector<uint8_t> written(2 * Sector);
    // 0A5h XOR the index, cut to a byte, so bytes vary within a sector and a write shifted inside
    // it shows.
    for (size_t i = 0; i < written.size(); i++) written[i] = uint8_t(0xA5 ^ i);

    TrapRun run;
    // The B path lies under a folder that does not exist, so drive B has no image; the fifth row
    // relies on that.
    run.arguments = {"-verbose", "4", "-diska", image, "-diskb", dir.File("none/b.dsk")};
    // B is the sector count, C the media byte, DE the first sector and HL the buffer, as the
    // traces at the end show; 1436 + 9 passes sector 1439, so the first row moves nothing.
    run.calls = {
        {Phydio, DriveAndFlags(0, Read), 0x09F9, 1436, 0xA000},   // past the end: error 8
        {Phydio, DriveAndFlags(0, Read), 0x04F9, 1436, 0xA000},   // the last four sectors
        {Phydio, DriveAndFlags(0, Read), 0x0AF9, 100, 0xF000},    // cut at FFFFh: 8 sectors
        {Phydio, DriveAndFlags(0, Write), 0x02F9, 5, 0xA800},
        {Phydio, DriveAndFlags(0, Read), 0x01F0, 0, 0xA000},      // media without a format
        {Phydio, DriveAndFlags(1, Read), 0x01F9, 0, 0xA000},      // drive B has no image
        {Choice, 0x1234, 0x5678, 0x9ABC, 0xDEF0},
        {DriveOff, 0x1234, 0x5678, 0x9ABC, 0xDEF0},
    };
    std::vector<uint8_t> lastFour, cutTransfer, ramAtFfff;
    uint8_t ramBefore = 0;
    // Before the first call: places the data for the write row at A800h and notes the byte at
    // FFFFh, which the cut transfer must not change.
    run.beforeCalls = [&](Machine& m) {
        for (size_t i = 0; i < written.size(); i++) MapperRam(m, uint16_t(0xA800 + i)) = written[i];
        ramBefore = MapperRam(m, 0xFFFF);
    };
    run.afterCalls = [&](Machine& m) {
        // Read after every call; A000h still holds the second row's four sectors only if the later
        // rows aimed there, which all answer errors, left it alone.
        lastFour = Memory(m, 0xA000, 4 * Sector);
        // 0x1000 bytes from F000h are the 8 sectors that fit below 10000h.
        cutTransfer = Memory(m, 0xF000, 0x1000);
        ramAtFfff = {MapperRam(m, 0xFFFF)};
    };
    RunTrapCalls(run);
    ASSERT_TRUE(run.finished);
    const auto& r = run.results;

    // A = 8 with carry and B = 0: a request crossing the disk's end moves no sector, unlike a
    // request past a short file's end, which moves what the file has.
    EXPECT_EQ(r[0].af, 0x0801);
    EXPECT_EQ(r[0].B(), 0);
    EXPECT_FALSE(r[1].Carry());
    EXPECT_EQ(r[1].B(), 4);
    // Sectors 1436 to 1439 are exactly the last 4 × 512 bytes of the disk.
    EXPECT_EQ(lastFour, std::vector<uint8_t>(disk.end() - 4 * Sector, disk.end()));

    EXPECT_FALSE(r[2].Carry());
    // 10 sectors asked from F000h; 10000h − F000h = 4096 bytes = 8 sectors fit, and B reports 8
    // with no error.
    EXPECT_EQ(r[2].B(), 8);
    std::vector<uint8_t> expected(disk.begin() + 100 * Sector, disk.begin() + 108 * Sector);
    // All but the last of the 4096 bytes are compared; that byte is checked through ramBefore
    // instead.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end() - 1, cutTransfer.begin()));
    EXPECT_EQ(ramAtFfff[0], ramBefore) << "the last byte went to the sub-slot register";
    // The slots are back as the caller had them (CHOICE touches no slot).
    EXPECT_EQ(r[2].subslots, r[6].subslots);
    EXPECT_EQ(r[2].primarySlots, r[6].primarySlots);

    EXPECT_FALSE(r[3].Carry());
    EXPECT_EQ(r[3].B(), 2);
    std::vector<uint8_t> after = ReadWholeFile(image);
    ASSERT_EQ(after.size(), disk.size());
    // The two sectors from A800h land at byte 5 × 512 of the file, which keeps its size.
    EXPECT_TRUE(std::equal(written.begin(), written.end(), after.begin() + 5 * Sector));

    // Media F0h instead of F9h answers error 0Ch with carry; the drive without an image answers
    // error 2.
    EXPECT_EQ(r[4].af, 0x0C01);
    EXPECT_EQ(r[5].af, 0x0201);
    // CHOICE answers HL = 8000h and leaves the AF it was called with; DriveOff returns all four
    // pairs as passed.
    EXPECT_EQ(r[6].hl, 0x8000);
    EXPECT_EQ(r[6].af, 0x1234);
    EXPECT_EQ(r[7].af, 0x1234);
    EXPECT_EQ(r[7].bc, 0x5678);
    EXPECT_EQ(r[7].de, 0x9ABC);
    EXPECT_EQ(r[7].hl, 0xDEF0);
    // PHYDIO enables interrupts; CHOICE leaves them off.
    EXPECT_TRUE(r[0].Iff2());
    EXPECT_TRUE(r[3].Iff2());
    EXPECT_FALSE(r[6].Iff2());

    // The traces give the count asked for, not the count moved: 9 for the row that moved none, 10
    // for the one cut to 8.
    for (const char* trace : {"READ DISK A: 9 sectors starting from 059Ch [buffer at A000h]\n",
                              "READ DISK A: 10 sectors starting from 0064h [buffer at F000h]\n",
                              "WRITE DISK A: 2 sectors starting from 0005h [buffer at A800h]\n",
                              "READ DISK B: 1 sectors starting from 0000h [buffer at A000h]\n"})
        EXPECT_NE(run.output.find(trace), std::string::npos) << trace;
}

TEST_F(DiskTraps, DskchgReportsTheChangeOnceAndGetdpbDescribesTheDisk) {
    const std::string image = dir.File("a.dsk"), empty = dir.File("b.dsk");
    WriteWholeFile(image, TaggedDisk(0));
    // A zero-length file: drive B holds an image, but it has no sector 0 to read a boot sector
    // from.
    WriteWholeFile(empty, {});
    TrapRun run;
    run.arguments = {"-verbose", "4", "-diska", image, "-diskb", empty};
    // Each row aims at its own buffer, so what the first check writes, the second check leaves and
    // GETDPB writes can be told apart.
    run.calls = {
        {Dskchg, DriveAndFlags(0, 0), 0, 0, 0xA000},
        {Dskchg, DriveAndFlags(0, 0), 0, 0, 0xA100},
        {Getdpb, DriveAndFlags(0, 0), 0, 0, 0xA200},
        {Dskchg, DriveAndFlags(1, 0), 0, 0, 0xA300},   // an empty image: no boot sector
    };
    std::vector<uint8_t> first, second, third;
    run.afterCalls = [&](Machine& m) {
        first = Dpb(m, 0xA000);
        second = Dpb(m, 0xA100);
        third = Dpb(m, 0xA200);
    };
    RunTrapCalls(run);
    ASSERT_TRUE(run.finished);
    const auto& r = run.results;
    EXPECT_FALSE(r[0].Carry());
    // The first check after start answers B = C = F9h and fills the block at A000h; the trace
    // shows this as a GETDPB line right after the first CHECK DISK A.
    EXPECT_EQ(r[0].bc, 0xF9F9);
    EXPECT_EQ(first, Dpb720k);
    EXPECT_FALSE(r[1].Carry());
    // The same disk checked again answers B = 1 and logs no GETDPB.
    EXPECT_EQ(r[1].B(), 1);
    EXPECT_EQ(second, std::vector<uint8_t>(18, 0)) << "an unchanged disk leaves the block alone";
    EXPECT_FALSE(r[2].Carry());
    EXPECT_EQ(third, Dpb720k);
    // The empty image answers error 0Ch, not the error 2 of a drive with no image.
    EXPECT_EQ(r[3].af, 0x0C01);
    // DSKCHG enables interrupts; GETDPB leaves them off.
    EXPECT_TRUE(r[0].Iff2());
    EXPECT_FALSE(r[2].Iff2());
    // Two GETDPB A lines: one from the first check, one from the explicit call; the second check
    // adds none.
    EXPECT_NE(run.output.find("CHECK DISK A\nGETDPB A\nCHECK DISK A\nGETDPB A\nCHECK DISK B\n"),
              std::string::npos);
}

TEST_F(DiskTraps, DskfmtWritesAnEmptyDiskOfTheChosenFormat) {
    const std::string image = dir.File("new.dsk");
    WriteWholeFile(image, {});   // an empty file: the format gives its size
    TrapRun run;
    // Only drive B is formatted; drive A's file is never created.
    run.arguments = {"-verbose", "4", "-diska", dir.File("a.dsk"), "-diskb", image};
    // A holds the format choice and D the drive (0100h is drive B, as the trace's DSKFMT B shows);
    // choices 3 and 0 are refused with error 0Ch, choice 1 is taken.
    run.calls = {
        {Dskfmt, 0x0300, 0, 0x0100},   // no such choice
        {Dskfmt, 0x0000, 0, 0x0100},
        {Dskfmt, 0x0100, 0, 0x0100},   // single sided
        {Getdpb, DriveAndFlags(1, 0), 0, 0, 0xA000},
    };
    std::vector<uint8_t> dpb;
    run.afterCalls = [&](Machine& m) { dpb = Dpb(m, 0xA000); };
    RunTrapCalls(run);
    ASSERT_TRUE(run.finished);
    const auto& r = run.results;
    EXPECT_EQ(r[0].af, 0x0C01);
    EXPECT_EQ(r[1].af, 0x0C01);
    EXPECT_FALSE(r[2].Carry());
    EXPECT_TRUE(r[2].Iff2());
    // The 360 KB block: 0Ch = 12 = 1 reserved + 2 × 2 FAT sectors + 7 directory sectors, 0163h =
    // 355 = (720 − 12) / 2 + 1, 2 sectors per FAT, and 05h = 1 + 2 × 2.
    EXPECT_EQ(dpb, (std::vector<uint8_t>{0xF8, 0x00, 0x02, 0x0F, 0x04, 0x01, 0x02, 0x01, 0x00,
                                          0x02, 0x70, 0x0C, 0x00, 0x63, 0x01, 0x02, 0x05, 0x00}));

    std::vector<uint8_t> disk = ReadWholeFile(image);
    // The format grew the empty file to 720 sectors of 512 bytes.
    ASSERT_EQ(disk.size(), size_t(720 * Sector));
    EXPECT_EQ(std::string(disk.begin() + 3, disk.begin() + 11), "Tavodisk");
    EXPECT_EQ(disk[0x15], 0xF8);
    EXPECT_EQ(disk[0x13] | disk[0x14] << 8, 720);
    // 0D0h is the Z80 RET NC opcode.
    EXPECT_EQ(disk[0x1E], 0xD0) << "the boot program returns when called with carry clear";
    // The message spans 77h to 9Ch and ends in $; the system file name follows at 9Eh in
    // eight-plus-three directory form.
    EXPECT_EQ(std::string(disk.begin() + 0x77, disk.begin() + 0x9D),
              "Boot error\r\nPress any key for retry\r\n$");
    EXPECT_EQ(std::string(disk.begin() + 0x9E, disk.begin() + 0xA9), "MSXDOS  SYS");
    // Sectors 1–2 and 3–4 are the two FATs and 5–11 the directory, all zero except each FAT's
    // first three bytes; every data sector from 12 on is FFh.
    for (int s = 1; s < 720; s++) {
        std::vector<uint8_t> expected(Sector, s < 12 ? 0x00 : 0xFF);
        if (s == 1 || s == 3) {   // each FAT starts with the media byte and FFh FFh
            expected[0] = 0xF8;
            expected[1] = expected[2] = 0xFF;
        }
        ASSERT_EQ(SectorOf(disk, s * Sector), expected) << "sector " << s;
    }
    // A refused format choice is traced as well.
    EXPECT_NE(run.output.find("DSKFMT B - format=3\nDSKFMT B - format=0\nDSKFMT B - format=1\n"
                              "GETDPB B\n"),
              std::string::npos);
}

TEST_F(DiskTraps, ShortImagesAndBrokenBootSectorsAnswerErrors) {
    // Three sectors, the boot sector all zero; drive B: a boot sector whose
    // cluster size is 0.
    const std::string shortImage = dir.File("short.dsk");
    // All zeros, so sector 0 gives a sector size of 0.
    WriteWholeFile(shortImage, std::vector<uint8_t>(3 * Sector, 0));
    const std::string noClusters = dir.File("clusters.dsk");
    // Four sectors with a valid boot sector, then byte 0Dh, sectors per cluster, set to 0; the
    // boot sector still claims 1440 sectors.
    std::vector<uint8_t> broken = TaggedDisk(1, 4);
    broken[0x0D] = 0;
    WriteWholeFile(noClusters, broken);

    TrapRun run;
    run.arguments = {"-diska", shortImage, "-diskb", noClusters};
    run.calls = {
        {Phydio, DriveAndFlags(0, Read), 0x01F9, 5, 0xA000},   // beyond the file
        {Phydio, DriveAndFlags(0, Read), 0x03F9, 1, 0xA000},   // sectors 1 and 2, then the end
        {Getdpb, DriveAndFlags(0, 0), 0, 0, 0xA000},           // sector size 0
        {Dskchg, DriveAndFlags(0, 0), 0, 0, 0xA000},
        {Getdpb, DriveAndFlags(1, 0), 0, 0, 0xA000},           // cluster size 0
    };
    RunTrapCalls(run);
    ASSERT_TRUE(run.finished);
    const auto& r = run.results;
    // Error 4 with carry and B = 0: sector 5 lies past the three-sector file.
    EXPECT_EQ(r[0].af, 0x0401);
    EXPECT_EQ(r[0].B(), 0);
    // Sectors 1 to 3 asked: 1 and 2 are moved, then error 4 with B = 2 at the file's end.
    EXPECT_EQ(r[1].af, 0x0401);
    EXPECT_EQ(r[1].B(), 2);
    // Sector size 0, a DSKCHG of that same disk and cluster size 0 each answer error 0Ch.
    EXPECT_EQ(r[2].af, 0x0C01);
    EXPECT_EQ(r[3].af, 0x0C01);
    EXPECT_EQ(r[4].af, 0x0C01);
    EXPECT_EQ(ReadWholeFile(shortImage).size(), size_t(3 * Sector)) << "reads never grow the file";
}

TEST_F(DiskTraps, RightCtrlAndADigitSelectADiskOfAMultiDiskImage) {
    const std::string image = dir.File("multi.dsk");
    std::vector<uint8_t> disks;
    // Four whole disks back to back; disk d starts at byte d × 737280 and carries d in byte 2 of
    // each sector.
    for (int d = 0; d < 4; d++) {
        std::vector<uint8_t> disk = TaggedDisk(d);
        disks.insert(disks.end(), disk.begin(), disk.end());
    }
    WriteWholeFile(image, disks);
    std::vector<uint8_t> written(Sector, 0x3C);

    TrapRun run;
    run.arguments = {"-diska", image, "-diskb", dir.File("b.dsk")};
    run.calls = {
        {Dskchg, DriveAndFlags(0, 0), 0, 0, 0xA000},
        {Dskchg, DriveAndFlags(0, 0), 0, 0, 0xA000},
        {Phydio, DriveAndFlags(0, Read), 0x01F9, 0, 0xA000},
        {Phydio, DriveAndFlags(0, Write), 0x01F9, 10, 0xA800},
    };
    std::vector<uint8_t> bootSector;
    run.beforeCalls = [&](Machine& m) {
        // Each key is its press, then the same code with bit 7 set as its release; E0h 1Dh and E0h
        // 9Dh wrap the digit.
        for (uint8_t code : {0xE0, 0x1D, 0x05, 0x85, 0xE0, 0x9D}) KeyboardEvent(m, code);   // disk 4
        for (int i = 0; i < Sector; i++) MapperRam(m, uint16_t(0xA800 + i)) = written[i];
    };
    run.afterCalls = [&](Machine& m) { bootSector = Memory(m, 0xA000, Sector); };
    RunTrapCalls(run);
    ASSERT_TRUE(run.finished);
    const auto& r = run.results;
    EXPECT_EQ(r[0].B(), 0xF9) << "a newly selected disk is a changed disk";
    // The same disk checked again is unchanged.
    EXPECT_EQ(r[1].B(), 1);
    EXPECT_FALSE(r[2].Carry());
    // Byte 2 holds the zero-based disk index, so the fourth disk shows 3.
    EXPECT_EQ(bootSector[2], 3) << "sector 0 of the fourth disk";
    EXPECT_FALSE(r[3].Carry());
    std::vector<uint8_t> after = ReadWholeFile(image);
    ASSERT_EQ(after.size(), disks.size());
    // The write at sector 10 lands 3 × 737280 bytes into the file, and the first disk's sector 10
    // keeps its tag.
    EXPECT_EQ(SectorOf(after, 3 * 737280LL + 10 * Sector), written);
    EXPECT_EQ(SectorOf(after, 10 * Sector), SectorOf(disks, 10 * Sector));
}

// A compressed image that was only read is left byte for byte as it was; one
// that was written is compressed again at the end of the run.
TEST_F(DiskTraps, CompressedImagesAreWrittenBackOnlyWhenChanged) {
    const std::vector<uint8_t> diskA = TaggedDisk(0), diskB = TaggedDisk(1);
    const std::string imageA = dir.File("a.dsk.gz"), imageB = dir.File("b.dsk.gz");
    // Both images are gzip-packed whole tagged disks.
    machine_test::WriteFile(imageA, machine_test::GzipBytes(diskA, dir.File("scratch.gz")));
    machine_test::WriteFile(imageB, machine_test::GzipBytes(diskB, dir.File("scratch.gz")));
    // Kept to show that B's file is not packed again after only a read.
    const std::vector<uint8_t> packedB = ReadWholeFile(imageB);
    std::vector<uint8_t> written(Sector, 0x6B);

    TrapRun run;
    run.arguments = {"-diska", imageA, "-diskb", imageB};
    run.calls = {
        {Phydio, DriveAndFlags(0, Write), 0x01F9, 700, 0xA800},
        {Phydio, DriveAndFlags(1, Read), 0x02F9, 700, 0xA000},
    };
    run.beforeCalls = [&](Machine& m) {
        for (int i = 0; i < Sector; i++) MapperRam(m, uint16_t(0xA800 + i)) = written[i];
    };
    RunTrapCalls(run);
    ASSERT_TRUE(run.finished);
    EXPECT_FALSE(run.results[0].Carry());
    EXPECT_FALSE(run.results[1].Carry());
    EXPECT_NE(run.output.find("Closing images...OK\nOK\n"), std::string::npos) << run.output;

    // Byte for byte the same file: reading B did not rewrite it.
    EXPECT_EQ(ReadWholeFile(imageB), packedB);
    gzFile in = gzopen(imageA.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    // One byte more than the disk, so a stream longer than the disk shows as n above diskA.size().
    std::vector<uint8_t> content(diskA.size() + 1);
    int n = gzread(in, content.data(), unsigned(content.size()));
    gzclose(in);
    ASSERT_EQ(n, int(diskA.size()));
    content.resize(size_t(n));
    std::vector<uint8_t> expected = diskA;
    // diskA with the 512 written bytes in place of sector 700.
    std::copy(written.begin(), written.end(), expected.begin() + 700 * Sector);
    EXPECT_EQ(content, expected);
}

// A disk the image does not reach is not there: it answers "not ready" and a
// write never grows the file to reach it. A disk the file reaches into, even
// partly, is there.
TEST_F(DiskTraps, ADiskBeyondTheEndOfTheImageIsNotReady) {
    struct Case {
        int sectors;    // the image file's length
        uint8_t key;    // Right Ctrl and this digit key select the disk
        bool ready;
    } cases[] = {
        {DiskSectors, 0x0B, false},          // disk 10 of a one-disk image
        {DiskSectors, 0x03, false},          // disk 2 of a one-disk image
        {DiskSectors + 20, 0x03, true},      // disk 2 of an image that reaches into it
        {DiskSectors, 0x02, true},           // disk 1
    };
    // With 1440 + 20 sectors the file reaches 20 sectors into disk 2, which covers sector 10, so
    // the write there needs no growth.
    for (const Case& c : cases) {
        const std::string image = dir.File("one.dsk");
        // One path for every case; each rewrites the image at its own length.
        WriteWholeFile(image, TaggedDisk(0, c.sectors));
        TrapRun run;
        run.arguments = {"-diska", image, "-diskb", dir.File("b.dsk")};
        // The write comes first, on the disk just selected, before any DSKCHG.
        run.calls = {{Phydio, DriveAndFlags(0, Write), 0x01F9, 10, 0xA800},
                     {Dskchg, DriveAndFlags(0, 0), 0, 0, 0xA000}};
        run.beforeCalls = [&](Machine& m) {
            // c.key | 0x80 is an int, so the list holds ints, cut to bytes when sent.
            for (int code : {0xE0, 0x1D, int(c.key), c.key | 0x80, 0xE0, 0x9D}) KeyboardEvent(m, uint8_t(code));
        };
        RunTrapCalls(run);
        ASSERT_TRUE(run.finished);
        const std::string what = std::to_string(c.sectors) + " sectors, key " + std::to_string(c.key);
        // Ready: AF = 0000h, no error and no carry; not ready: error 2 with carry.
        EXPECT_EQ(run.results[0].af, c.ready ? 0x0000 : 0x0201) << what;
        EXPECT_EQ(run.results[1].Carry(), !c.ready) << what;
        // The length stays the same whether the write succeeded or was refused.
        EXPECT_EQ(ReadWholeFile(image).size(), size_t(c.sectors) * Sector) << what;
    }
}
