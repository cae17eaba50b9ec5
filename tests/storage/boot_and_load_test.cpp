// SPDX-License-Identifier: GPL-3.0-or-later
// MSX software loaded the way the MSX loads it: a binary file from tape
// through the BIOS tape entries (by our cartridge, and by C-BIOS alone), a
// disk's boot program read through PHYDIO and run as the disk ROM runs it,
// on real images and on a disk formatted by DSKFMT.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "tests/machine/machine_fixture.h"
#include "tests/support/machine_run.h"
#include "tests/support/trap_caller.h"

namespace fs = std::filesystem;

namespace {

using machine_test::ScratchDir;

const fs::path Targets = fs::path(TAVO_TEST_DATA) / "msx" / "msxgl-targets";
constexpr int Sector = 512;

std::string TestRom(const char* name) {
    return std::string(TAVO_TEST_ROM_DIR) + "/" + name;
}

// A copy, so that nothing of the shared data can change.
std::string CopyOf(const fs::path& from, const ScratchDir& dir) {
    std::string to = dir.File(from.filename().string());
    fs::copy_file(from, to);
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
    return to;
}

std::string RamText(Machine& m, uint16_t address, int length) {
    std::string text;
    for (int i = 0; i < length; i++) text.push_back(char(MapperRam(m, uint16_t(address + i))));
    return text;
}

struct Screen {
    std::vector<std::string> holds;   // texts found in the VRAM, in the program's font
    std::string mark;                 // what our cartridge left at E000h
};

// rom: the cartridge, none when empty.
Screen RunCartridge(const std::string& rom, std::vector<std::string> arguments,
                    const std::vector<std::string>& texts) {
    MachineRun run;
    run.arguments = std::move(arguments);
    if (!rom.empty()) run.arguments.push_back(rom);
    run.frames = 400;
    Screen screen;
    run.atEnd = [&](Machine& m) {
        for (const std::string& text : texts)
            if (MsxglScreenHolds(m, text)) screen.holds.push_back(text);
        screen.mark = RamText(m, 0xE000, 4);
    };
    RunMachine(run);
    EXPECT_EQ(run.framesRun, 400);
    return screen;
}

class BootAndLoad : public CbiosProgramTest {};

}  // namespace

// Loaded by our cartridge through the BIOS entries, and by C-BIOS alone
// (Tavo's tape boot), the MSXgl sample shows its screen.
TEST_F(BootAndLoad, ABinaryFileFromTapeStartsAndShowsItsScreen) {
    const fs::path cas = Targets / "cas" / "s_target.cas";
    ASSERT_TRUE(fs::exists(cas)) << cas << " is missing from tests/data";
    const std::string tape = CopyOf(cas, dir);
    const std::vector<std::string> texts = {"TARGET SAMPLE", "BASIC binary on tape", "BASIC", "8000~9600"};
    for (const std::string& rom : {TestRom("cas_loader.rom"), std::string()}) {
        Screen screen = RunCartridge(rom, {"-tape", tape, "-diska", dir.File("a.dsk"), "-diskb", dir.File("b.dsk")},
                                     texts);
        EXPECT_EQ(screen.holds, texts) << rom;
        EXPECT_NE(screen.mark, "FAIL") << rom;
        EXPECT_EQ(ReadWholeFile(tape), ReadWholeFile(cas.string())) << rom;
    }
}

TEST_F(BootAndLoad, ADiskBootProgramLoadsItsFileAndRunsIt) {
    const fs::path dsk = Targets / "dsk" / "DOS0_s_target.dsk";
    ASSERT_TRUE(fs::exists(dsk)) << dsk << " is missing from tests/data";
    const std::string disk = CopyOf(dsk, dir);
    const std::vector<std::string> texts = {"TARGET SAMPLE", "Auto boot disk", "DOS",
                                            "0100~17A9"};
    Screen screen = RunCartridge(TestRom("disk_boot.rom"),
                                 {"-diska", disk, "-diskb", dir.File("b.dsk")}, texts);
    EXPECT_EQ(screen.holds, texts);
    EXPECT_EQ(ReadWholeFile(disk), ReadWholeFile(dsk.string()));
}

// The boot program DSKFMT writes: without MSXDOS.SYS it returns to the disk
// ROM (A was 0); with it, it loads the file to 0100h and jumps there.
TEST_F(BootAndLoad, TheBootProgramOfAFormattedDiskStartsMsxdosSys) {
    const std::string disk = dir.File("formatted.dsk");
    TrapRun format;
    format.arguments = {"-diska", disk, "-diskb", dir.File("b.dsk")};
    format.calls = {{0x401C, 0x0200, 0, 0x0000}};   // double sided, drive A
    RunTrapCalls(format);
    ASSERT_TRUE(format.finished);
    ASSERT_FALSE(format.results[0].Carry());

    const std::vector<std::string> boot = {"-diska", disk, "-diskb", dir.File("b.dsk")};
    EXPECT_EQ(RunCartridge(TestRom("disk_boot.rom"), boot, {}).mark, "BACK");

    // MSXDOS.SYS in cluster 2: a program that writes "SYS!" at E000h.
    std::vector<uint8_t> image = ReadWholeFile(disk);
    const std::vector<uint8_t> program = {0x21, 0x0D, 0x01, 0x11, 0x00, 0xE0, 0x01, 0x04, 0x00,
                                          0xED, 0xB0, 0x18, 0xFE, 'S',  'Y',  'S',  '!'};
    const std::string name = "MSXDOS  SYS";
    const size_t entry = 7 * Sector;   // the root directory of a 720 KB disk
    std::copy(name.begin(), name.end(), image.begin() + entry);
    image[entry + 0x1A] = 2;
    image[entry + 0x1C] = uint8_t(program.size());
    image[Sector + 3] = 0xFF;   // cluster 2 ends its chain
    image[Sector + 4] = 0x0F;
    std::copy(program.begin(), program.end(), image.begin() + 14 * Sector);
    WriteWholeFile(disk, image);
    EXPECT_EQ(RunCartridge(TestRom("disk_boot.rom"), boot, {}).mark, "SYS!");
}
