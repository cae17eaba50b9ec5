// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/cartridge.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "machine/system_roms.h"
#include "tests/machine/machine_fixture.h"

namespace {

using namespace machine_test;

// A ROM file of 16 KB pages; every byte of page n is 'base + n', so a window
// tells which file and page it shows.
std::vector<uint8_t> RomImage(int pages, uint8_t base) {
    std::vector<uint8_t> bytes(static_cast<size_t>(pages) * 0x4000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(base + i / 0x4000);
    return bytes;
}

constexpr uint8_t ExtensionTag = 0x10, MainTag = 0x20, DiskTag = 0x30, Rs232Tag = 0x40, FmpacTag = 0x50,
                  PainterTag = 0x60;

// A machine whose ROM file names point into a scratch directory; the files
// exist only when a test writes them.
struct RomMachine : MachineUnderTest {
    ScratchDir dir;
    std::string cartA, cartB;

    explicit RomMachine(uint8_t model, uint8_t verbose = 1) : MachineUnderTest(8, 0) {
        static const char* const names[RomFileCount] = {"msx.rom",   "msx2ext.rom", "msx2.rom",  "msx2pext.rom",
                                                        "msx2p.rom", "cmos.rom",    "disk.rom",  "rs232.rom",
                                                        "fmpac.rom", "painter.rom", "msxdos2.rom", "tavodisk.rom"};
        for (int i = 0; i < RomFileCount; ++i) m.RomFileNames[i] = dir.File(names[i]);
        cartA = dir.File("carta.rom");
        cartB = dir.File("cartb.rom");
        m.options.cartA = cartA.c_str();
        m.options.cartB = cartB.c_str();
        m.options.model = model;
        m.options.verbose = verbose;
    }
    void Write(RomFile rom, const std::vector<uint8_t>& bytes) { WriteFile(m.RomFileNames[rom], bytes); }
    void WriteAllMsx2() {
        Write(RomMsx2Ext, RomImage(1, ExtensionTag));
        Write(RomMsx2, RomImage(2, MainTag));
        Write(RomCmos, std::vector<uint8_t>(52, 0x0A));
        Write(RomDisk, RomImage(1, DiskTag));
        Write(RomRs232, RomImage(1, Rs232Tag));
        Write(RomFmpac, RomImage(1, FmpacTag));
        Write(RomPainter, RomImage(4, PainterTag));
        m.options.fmpac = 1;
        m.options.painter = 1;
    }
    // The tag byte that 8 KB window 'page8' of a slot shows, or -1 when empty.
    int Tag(int slot, int subslot, int page8, int offset = 0x1000) const {
        const uint8_t* block = m.memory.SlotMap[slot][subslot][page8];
        return block == m.memory.EmptyPage ? -1 : block[offset];
    }
    std::string Load(bool expected) {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(LoadSystemRoms(m), expected);
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST(SystemRoms, Msx2WithEveryFilePresent) {
    RomMachine t(1);
    t.WriteAllMsx2();
    EXPECT_EQ(t.Load(true),
              "OK\nLoading MSX2 ROMs:\n"
              "  Opening MSX2EXT.ROM...OK\n"
              "    MSX2 ROM Extension: allocating memory...loading...OK\n"
              "  Opening MSX2.ROM...OK\n"
              "    BIOS  ROM: allocating memory...loading...OK\n"
              "    BASIC ROM: allocating memory...loading...OK\n"
              "Patching BIOS ROM: 00E1..00E4..00E7..00EA..00ED..00F0..00F3...OK\n"
              "Found CMOS.ROM: loading...OK\n"
              "Found DISK.ROM: allocating memory...loading...OK\n"
              "Patching DiskROM: 4010..4013..4016..4019..401C..401F...OK\n"
              "Found RS232.ROM: allocating memory...loading...OK\n"
              "Found FMPAC.ROM: allocating memory...loading...OK\n"
              "Found PAINTER.ROM:\n"
              "  Page 0: allocating memory...loading...OK\n"
              "  Page 1: allocating memory...loading...OK\n"
              "  Page 2: allocating memory...loading...OK\n"
              "  Page 3: allocating memory...loading...OK\n");

    const struct {
        int slot, subslot;
        std::vector<int> tags;   // the eight 8 KB windows
    } expected[] = {
        {0, 0, {MainTag, MainTag, MainTag + 1, MainTag + 1, -1, -1, -1, -1}},
        {1, 0, {PainterTag, PainterTag, PainterTag + 1, PainterTag + 1, PainterTag + 2, PainterTag + 2,
                PainterTag + 3, PainterTag + 3}},
        {2, 0, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {3, 0, {-1, -1, FmpacTag, FmpacTag, -1, -1, -1, -1}},
        {3, 1, {ExtensionTag, ExtensionTag, DiskTag, DiskTag, 0xFF, -1, -1, -1}},
        {3, 3, {-1, -1, Rs232Tag, Rs232Tag, -1, -1, -1, -1}},
    };
    for (const auto& e : expected) {
        std::vector<int> tags;
        for (int w = 0; w < 8; ++w) tags.push_back(t.Tag(e.slot, e.subslot, w));
        EXPECT_EQ(tags, e.tags) << e.slot << "-" << e.subslot;
    }
    EXPECT_EQ(t.m.clock.CmosMemory[0], 0x0A);
}

TEST(SystemRoms, TrapSequencesAndTheChoicePage) {
    RomMachine t(1, 0);
    t.WriteAllMsx2();
    t.Load(true);
    const uint8_t trap[3] = {0xED, 0xFE, 0xC9};
    const uint8_t* bios = t.m.memory.SlotMap[0][0][0];
    for (uint16_t address : {0x00E1, 0x00E4, 0x00E7, 0x00EA, 0x00ED, 0x00F0, 0x00F3}) {
        EXPECT_EQ(0, std::memcmp(bios + address, trap, 3)) << std::hex << address;
    }
    EXPECT_EQ(bios[0x00E0], MainTag);
    EXPECT_EQ(bios[0x00F6], MainTag);
    const uint8_t* disk = t.m.memory.SlotMap[3][1][2];
    for (uint16_t address : {0x4010, 0x4013, 0x4016, 0x4019, 0x401C, 0x401F}) {
        EXPECT_EQ(0, std::memcmp(disk + address - 0x4000, trap, 3)) << std::hex << address;
    }
    EXPECT_EQ(disk[0x0022], DiskTag);
    const uint8_t* choice = t.m.memory.SlotMap[3][1][4];
    const char text[] = " 1 - Single Sided\r\n 2 - Double Sided\r\n";
    EXPECT_EQ(0, std::memcmp(choice, text, sizeof text));
    EXPECT_EQ(choice[sizeof text], 0xFF);
    EXPECT_EQ(choice[0x1FFF], 0xFF);
}

// Each failure names the file that was tried and why it failed.
TEST(SystemRoms, MissingOrShortMainAndExtensionRomsFail) {
    enum Why { Missing, Short };
    struct Case {
        uint8_t model;
        int extensionPages;   // -1: no file
        int mainPages;
        const char* log;      // after the first line
        bool extensionFails;
        Why why;
    };
    const Case cases[] = {
        {1, -1, 2, "  Opening MSX2EXT.ROM...FAILED\n", true, Missing},
        {2, 0, 2, "  Opening MSX2PEXT.ROM...OK\n    MSX2+ ROM Extension: allocating memory...loading...FAILED\nFAILED\n",
         true, Short},
        {1, 1, -1, "  Opening MSX2EXT.ROM...OK\n    MSX2 ROM Extension: allocating memory...loading...OK\n"
                   "  Opening MSX2.ROM...FAILED\n", false, Missing},
        {0, -1, 1, "  Opening MSX.ROM...OK\n    BIOS  ROM: allocating memory...loading...OK\n"
                   "    BASIC ROM: allocating memory...loading...FAILED\nFAILED\n", false, Short},
        {0, -1, 0, "  Opening MSX.ROM...OK\n    BIOS  ROM: allocating memory...loading...FAILED\nFAILED\n", false,
         Short},
    };
    static const char* const firstLines[] = {"OK\nLoading MSX ROMs:\n", "OK\nLoading MSX2 ROMs:\n",
                                             "OK\nLoading MSX2+ ROMs:\n"};
    static const RomFile extensions[] = {RomFileCount, RomMsx2Ext, RomMsx2PExt};
    static const RomFile mains[] = {RomMsx, RomMsx2, RomMsx2P};
    for (const Case& c : cases) {
        RomMachine t(c.model);
        if (c.extensionPages >= 0) {
            std::vector<uint8_t> bytes = RomImage(1, ExtensionTag);
            bytes.resize(c.extensionPages ? 0x4000 : 0x3FFF);
            t.Write(extensions[c.model], bytes);
        }
        if (c.mainPages >= 0) {
            std::vector<uint8_t> bytes = RomImage(2, MainTag);
            bytes.resize(c.mainPages * 0x4000 + (c.mainPages < 2 ? 0x2000 : 0));
            t.Write(mains[c.model], bytes);
        }
        const std::string path = t.m.RomFileNames[c.extensionFails ? extensions[c.model] : mains[c.model]];
        const std::string why = c.why == Missing ? "  Cannot open " + path + ": No such file or directory\n"
                                                 : "  " + path + " is too short (or unreadable)\n";
        EXPECT_EQ(t.Load(false), std::string(firstLines[c.model]) + c.log + why);
    }
}

TEST(SystemRoms, Msx1HasNothingAtSlot31PageZero) {
    RomMachine t(0, 0);
    t.Write(RomMsx, RomImage(2, MainTag));
    t.Write(RomDisk, RomImage(1, DiskTag));
    t.Load(true);
    EXPECT_EQ(t.Tag(3, 1, 0), -1);
    EXPECT_EQ(t.Tag(3, 1, 1), -1);
    EXPECT_EQ(t.Tag(3, 1, 2), DiskTag);
    EXPECT_EQ(t.Tag(3, 1, 4, 0), ' ');
}

TEST(SystemRoms, ShortOptionalRomLeavesItsPageEmpty) {
    RomMachine t(0);
    t.Write(RomMsx, RomImage(2, MainTag));
    t.Write(RomDisk, std::vector<uint8_t>(100, DiskTag));
    const std::string log = t.Load(true);
    EXPECT_NE(log.find("Found DISK.ROM: allocating memory...loading...FAILED\n"), std::string::npos);
    EXPECT_EQ(log.find("Patching DiskROM"), std::string::npos);
    for (int w = 0; w < 8; ++w) EXPECT_EQ(t.Tag(3, 1, w), -1) << w;
}

TEST(SystemRoms, FmpacRomOnlyWhenAskedFor) {
    for (int fmpac : {0, 0x100, 2}) {
        RomMachine t(0, 0);
        t.Write(RomMsx, RomImage(2, MainTag));
        t.Write(RomFmpac, RomImage(1, FmpacTag));
        t.m.options.fmpac = fmpac;
        t.Load(true);
        EXPECT_EQ(t.Tag(3, 0, 2), (fmpac & 0xFF) ? FmpacTag : -1) << fmpac;
    }
}

TEST(SystemRoms, PainterRomTakesTheFirstFreeCartridgeSlot) {
    struct Case {
        bool cartA, cartB;
        int painterSlot;   // 0: none
    };
    for (const Case c : {Case{false, false, 1}, Case{true, false, 2}, Case{true, true, 0}}) {
        RomMachine t(0, 0);
        t.Write(RomMsx, RomImage(2, MainTag));
        t.Write(RomPainter, RomImage(4, PainterTag));
        t.m.options.painter = 1;
        if (c.cartA) WriteFile(t.cartA, CartridgeImage(2));
        if (c.cartB) WriteFile(t.cartB, CartridgeImage(16));
        const std::string log = t.Load(true);
        EXPECT_EQ(log.find("Can't load PAINTER.ROM: No slot available\n") != std::string::npos, c.painterSlot == 0);
        for (int slot = 1; slot <= 2; ++slot) {
            for (int w = 0; w < 8; ++w) {
                if (slot == c.painterSlot) {
                    EXPECT_EQ(t.Tag(slot, 0, w), PainterTag + w / 2) << slot << " " << w;
                } else {
                    EXPECT_NE(t.Tag(slot, 0, w, 0x1000), PainterTag + w / 2) << slot << " " << w;
                }
            }
        }
    }
}

TEST(SystemRoms, BadCartridgeFailsTheStartAndMissingOnesDoNot) {
    RomMachine absent(0, 0);
    absent.Write(RomMsx, RomImage(2, MainTag));
    absent.Load(true);
    EXPECT_EQ(absent.Tag(1, 0, 2), -1);

    RomMachine t(0);
    t.Write(RomMsx, RomImage(2, MainTag));
    t.Write(RomCmos, std::vector<uint8_t>(52, 0x0A));
    WriteFile(t.cartB, CartridgeImage(5));
    t.m.options.romTypeA = 9;
    t.m.options.romTypeB = 7;   // becomes ASCII/16kB, which needs whole 16 KB banks
    const std::string log = t.Load(false);
    const std::string tail = "Found " + t.cartB +
                             ":\n  Cartridge B: Loading...5 blocks...FAILED\n"
                             "  a MegaROM with 16 KB banks needs whole 16 KB banks, not 5 blocks of 8 KB\n";
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
    EXPECT_EQ(t.m.options.romTypeA, 5);
    EXPECT_EQ(t.m.options.romTypeB, 5);
}

TEST(SystemRoms, PainterMessageAppearsEvenWhenQuiet) {
    RomMachine t(0, 0);
    t.Write(RomMsx, RomImage(2, MainTag));
    t.Write(RomPainter, RomImage(4, PainterTag));
    t.m.options.painter = 1;
    WriteFile(t.cartA, CartridgeImage(16));
    WriteFile(t.cartB, CartridgeImage(4));
    EXPECT_EQ(t.Load(true), "Can't load PAINTER.ROM: No slot available\n");
}

}  // namespace
