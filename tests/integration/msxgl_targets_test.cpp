// SPDX-License-Identifier: GPL-3.0-or-later
// One program built in twelve cartridge layouts: each starts and describes
// itself on screen, the MegaROMs with the type their build names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/host.h"
#include "machine/cartridge_image.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "tests/support/machine_run.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

fs::path Layout(const std::string& name) {
    return fs::path(TAVO_TEST_DATA) / "msx" / "msxgl-targets" / "rom" /
           ("s_target_ROM_" + name + ".rom");
}

}  // namespace

TEST(MsxglTargets, EveryLayoutStartsAndNamesItself) {
    ASSERT_TRUE(fs::exists(Layout("16K"))) << Layout("16K") << " is missing from tests/data";
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    struct Case {
        const char* layout;
        std::vector<std::string> options;
        const char* title;
        const char* mapper;
        int page0Slot, page1Slot, page2Slot;   // the cartridge is in slot 1 where the program runs
    } cases[] = {
        {"16K", {"-rom", "0"}, "16K ROM in page 1", "Plain", 0, 1, 3},
        {"16K_P2", {"-rom", "0"}, "16K ROM in page 2", "Plain", 0, 0, 1},
        {"32K", {"-rom", "0"}, "32K ROM in pages 1-2", "Plain", 0, 1, 1},
        {"ASCII8_128K", {"-rom", "4"}, "128K ASCII-8 ROM", "ASCII-8", 0, 1, 1},
        {"ASCII16_128K", {"-rom", "5"}, "128K ASCII-16 ROM", "ASCII-16", 0, 1, 1},
        {"KONAMI_128K", {"-rom", "3"}, "128K Konami ROM", "Konami", 0, 1, 1},
        {"KONAMI_SCC_128K", {"-rom", "2"}, "128K Konami ROM with SCC", "Konami SCC", 0, 1, 1},
        // Without options, on the MSX1 they were built for.
        {"8K", {"-msx1"}, "8K ROM in page 1", "Plain", 0, 1, 3},
        {"16K_P2", {"-msx1"}, "16K ROM in page 2", "Plain", 0, 0, 1},
        {"48K", {"-msx1"}, "48K ROM in pages 0-2 @4000h", "Plain", 0, 1, 1},
        {"48K_ISR", {"-msx1"}, "48K ROM in pages 0-2 @4000h with ISR", "Plain", 1, 1, 1},
        {"64K", {"-msx1"}, "64K ROM in pages 0-3 @4000", "Plain", 0, 1, 1},
        {"64K_ISR", {"-msx1"}, "64K ROM in pages 0-3 @4000 with ISR", "Plain", 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        MachineRun run;
        run.arguments = c.options;
        run.arguments.push_back(Layout(c.layout).string());
        bool title = false, mapper = false;
        int pages[3] = {-1, -1, -1};
        run.atEnd = [&](Machine& m) {
            for (int p = 0; p < 3; ++p) pages[p] = m.memory.PageSlot[p];
            title = MsxglScreenHolds(m, c.title);
            mapper = MsxglScreenHolds(m, std::string("Mapper: ") + c.mapper);
        };
        RunMachine(run);
        EXPECT_EQ(run.framesRun, 300);
        EXPECT_TRUE(title);
        EXPECT_TRUE(mapper);
        EXPECT_EQ(pages[0], c.page0Slot);
        EXPECT_EQ(pages[1], c.page1Slot);
        EXPECT_EQ(pages[2], c.page2Slot);
    }
}

TEST(MsxglTargets, MegaRomsGetTheTypeTheirBuildNames) {
    ASSERT_TRUE(fs::exists(Layout("ASCII8_128K"))) << Layout("ASCII8_128K") << " is missing from tests/data";
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    struct Case {
        const char* layout;
        int type;
        const char* decision;
        const char* mapper;
    } cases[] = {
        {"ASCII8_128K", 4, "MegaROM type: ASCII/8kB (detected; -rom 4 to force)", "ASCII-8"},
        {"ASCII16_128K", 5, "MegaROM type: ASCII/16kB (detected; -rom 5 to force)", "ASCII-16"},
        {"KONAMI_128K", 3, "MegaROM type: KONAMI4/8kB (detected; -rom 3 to force)", "Konami"},
        {"KONAMI_SCC_128K", 2, "MegaROM type: KONAMI5/8kB (detected; -rom 2 to force)", "Konami SCC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        MachineRun run;
        run.arguments = {"-msx1", Layout(c.layout).string()};
        int type = -1;
        bool mapper = false;
        run.atEnd = [&](Machine& m) {
            type = m.options.romTypeA;
            mapper = MsxglScreenHolds(m, std::string("Mapper: ") + c.mapper);
        };
        RunMachine(run);
        EXPECT_EQ(run.framesRun, 300);
        EXPECT_EQ(type, c.type);
        EXPECT_TRUE(mapper);
        EXPECT_NE(run.output.find(c.decision), std::string::npos) << run.output;
    }
}

// The program reads the user's own list from $XDG_CONFIG_HOME/tavo/.
TEST(MsxglTargets, TheUsersListOverridesTheScan) {
    const fs::path rom = Layout("ASCII16_128K");
    ASSERT_TRUE(fs::exists(rom)) << rom << " is missing from tests/data";
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    std::ifstream in(rom, std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string dir = MakeScratchDirectory("romtypes");
    fs::create_directories(dir + "/tavo");
    std::ofstream(dir + "/tavo/romtypes.txt") << Sha1Hex(image.data(), image.size()) << " 4 listed wrongly\n";
    const std::string program = "'" TAVO_BINARY_DIR "/tavo-headless'";
    const ProgramResult run =
        RunCommand("XDG_CONFIG_HOME='" + dir + "' " + program + " -msx1 --frames 50 '" + rom.string() + "'", dir);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("ASCII/8kB MegaROM\n  MegaROM type: ASCII/8kB (from romtypes.txt)\n    " + dir +
                              "/tavo/romtypes.txt line 1\n"),
              std::string::npos)
        << run.output;
    fs::remove_all(dir);
}

TEST(MsxglTargets, ArrowKeyReachesTheProgramThroughTheMatrix) {
    ASSERT_TRUE(fs::exists(Layout("KONAMI_SCC_128K"))) << Layout("KONAMI_SCC_128K") << " is missing from tests/data";
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    for (bool press : {false, true}) {
        SCOPED_TRACE(press ? "right arrow pressed" : "no key");
        MachineRun run;
        run.arguments = {"-rom", "2", Layout("KONAMI_SCC_128K").string()};
        run.atFrame = [&](Machine& m, int frame) {
            if (!press) return;
            if (frame == 250) for (uint8_t code : {0xE0, 0x4D}) KeyboardEvent(m, code);
            if (frame == 253) for (uint8_t code : {0xE0, 0xCD}) KeyboardEvent(m, code);
        };
        bool before = false, after = false;
        run.atEnd = [&](Machine& m) {
            before = MsxglScreenHolds(m, "8000");
            after = MsxglScreenHolds(m, "8001");   // the dump moved on by one byte
        };
        RunMachine(run);
        EXPECT_EQ(before, !press);
        EXPECT_EQ(after, press);
    }
}
