// SPDX-License-Identifier: GPL-3.0-or-later
// Tavo's own disk system on the free machine: disks boot with C-BIOS alone,
// a boot program finds the DOS at F37Dh, and what a program writes through
// the FCB functions is on the image byte for byte afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dos/fat_volume.h"
#include "dos/memory_disk.h"
#include "machine/machine.h"
#include "tests/support/machine_run.h"
#include "tests/support/run_program.h"

using namespace dos;

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void AddFile(MemoryDisk& disk, const char* name, const std::vector<uint8_t>& bytes) {
    FatVolume v;
    ASSERT_EQ(MountVolume(v, DeviceOf(disk)), FatError::None);
    char entryName[NameBytes];
    ASSERT_TRUE(ToEntryName(name, entryName, false));
    DirEntry e;
    EntryPlace p;
    ASSERT_EQ(CreateEntry(v, 0, entryName, AttrArchive, 0, 0, e, p), FatError::None);
    uint32_t done = 0;
    ASSERT_EQ(WriteData(v, e, p, 0, bytes.data(), uint32_t(bytes.size()), done), FatError::None);
}

// A 720 KB disk with the homebrew boot sector and the program as GAME.BIN,
// written into dir; its path.
std::string BootDisk(const std::string& dir, const char* program) {
    MemoryDisk disk = EmptyDisk(0xF9);
    const std::vector<uint8_t> boot = ReadFile(TAVO_TEST_ROM_DIR "/boot_loader.bin");
    EXPECT_EQ(boot.size(), 512u);
    std::copy(boot.begin(), boot.end(), disk.bytes.begin());
    AddFile(disk, "GAME.BIN", ReadFile(std::string(TAVO_TEST_ROM_DIR "/") + program));
    const std::string path = dir + "/boot.dsk";
    WriteFile(path, disk.bytes);
    return path;
}

// The bytes of a file on an image, or nothing.
std::optional<std::vector<uint8_t>> FileOnImage(const std::string& image, const char* name) {
    MemoryDisk disk{ReadFile(image)};
    FatVolume v;
    char entryName[NameBytes];
    DirEntry e;
    EntryPlace p;
    if (MountVolume(v, DeviceOf(disk)) != FatError::None || !ToEntryName(name, entryName, false) ||
        FindEntry(v, 0, entryName, 0, 0, e, p) != FatError::None)
        return std::nullopt;
    std::vector<uint8_t> bytes(e.size);
    uint32_t done = 0;
    if (ReadData(v, e, 0, bytes.data(), e.size, done) != FatError::None || done != e.size) return std::nullopt;
    return bytes;
}

}  // namespace

TEST(OwnDiskSystem, AHomebrewBootSectorLoadsItsProgramThroughTheDos) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "C-BIOS ROMs not built";
    const std::string dir = MakeScratchDirectory("ownboot");
    MachineRun run;
    run.arguments = {"-verbose", "0", "-diska", BootDisk(dir, "boot_picture.bin")};
    run.frames = 300;
    int mode = -1;
    std::vector<uint8_t> colours;
    run.atEnd = [&](Machine& m) {
        mode = m.vdp.ScreenMode;
        for (uint32_t band = 0; band < 8; ++band) colours.push_back(m.vdp.Vram[0x2000 + band * 0x300 + 0x2FF]);
    };
    RunMachine(run);
    EXPECT_EQ(mode, 2) << run.output;
    EXPECT_EQ(colours, (std::vector<uint8_t>{0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98})) << run.output;
    std::filesystem::remove_all(dir);
}

// MSXgl's disk target boots with a loader of its own in the boot sector,
// which loads its program through the DOS.
TEST(OwnDiskSystem, AToolkitsBootDiskStartsWithCbiosAlone) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "C-BIOS ROMs not built";
    MachineRun run;
    run.arguments = {"-verbose", "0", "-diska", TAVO_TEST_DATA "/msx/msxgl-targets/dsk/DOS0_s_target.dsk"};
    run.frames = 400;
    bool shown = false;
    run.atEnd = [&](Machine& m) { shown = MsxglScreenHolds(m, "Auto boot disk") && MsxglScreenHolds(m, "DOS"); };
    RunMachine(run);
    EXPECT_TRUE(shown) << run.output;
    EXPECT_EQ(run.output.find("C-BIOS starts cartridges only"), std::string::npos) << run.output;
}

// The program checks every answer itself (its exit status names the first
// wrong one); the host then finds its files on the image.
TEST(OwnDiskSystem, FcbFileFunctionsLeaveTheirFilesOnTheImage) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "C-BIOS ROMs not built";
    const std::string dir = MakeScratchDirectory("fcbfiles");
    const std::string image = BootDisk(dir, "dos_files.bin");
    const ProgramResult r = RunHeadless("-verbose 0 --frames 1000 -diska '" + image + "'", dir);
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<uint8_t> pattern(384);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = uint8_t(i ^ 0x5A);
    std::vector<uint8_t> seq(pattern);
    seq.resize(640, 0);
    seq.insert(seq.end(), pattern.begin(), pattern.begin() + 128);
    EXPECT_EQ(FileOnImage(image, "SEQ.DAT"), seq);
    EXPECT_EQ(FileOnImage(image, "REN.DAT"), std::vector<uint8_t>(pattern.begin(), pattern.begin() + 300));
    EXPECT_FALSE(FileOnImage(image, "BLK.DAT"));
    EXPECT_FALSE(FileOnImage(image, "TMP.DAT"));
    std::filesystem::remove_all(dir);
}
