// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>

#include "machine/machine.h"
#include "storage/bios_trap.h"
#include "storage/storage.h"
#include "tests/machine/machine_fixture.h"
#include "tests/support/trap_caller.h"

namespace {

Z80Cpu CallTo(uint16_t entry, uint16_t af, uint16_t de = 0) {
    Z80Cpu cpu{};
    cpu.PC.w = uint16_t(entry + 2);   // behind the ED FE of the patch
    cpu.AF.w = af;
    cpu.DE.w = de;
    return cpu;
}

}  // namespace

// A machine without tape, disks or disk ROM (so no choice page either).
TEST(BiosTrap, WithoutImagesEveryEntryAnswersAsTheMsxExpects) {
    struct Case {
        uint16_t entry;
        uint16_t af;         // after the trap, from AF = 0000h
        const char* output;
    } cases[] = {
        {0x00E1, 0x0001, ""},        // TAPION, TAPIN, TAPOON, TAPOUT: no tape
        {0x00E4, 0x0001, ""},
        {0x00EA, 0x0001, ""},
        {0x00ED, 0x0001, ""},
        {0x00E7, 0x0000, ""},        // TAPIOF, TAPOOF, STMOTR: nothing to do
        {0x00F0, 0x0000, ""},
        {0x00F3, 0x0000, ""},
        {0x4010, 0x0201, ""},        // PHYDIO, DSKCHG, GETDPB, DSKFMT: not ready
        {0x4013, 0x0201, ""},
        {0x4016, 0x0201, ""},
        {0x401C, 0x0201, ""},
        {0x4019, 0x0000, ""},        // CHOICE: no choice, HL = 0
        {0x401F, 0x0000, ""},        // drive off
        {0x1234, 0x0000, "Unknown BIOS trap called at PC=1234h\n"},
    };
    for (const Case& c : cases) {
        auto m = std::make_unique<Machine>();
        m->options.verbose = 0;   // the unknown trap is reported all the same
        Z80Cpu cpu = CallTo(c.entry, 0x0000);
        cpu.HL.w = 0x5555;
        testing::internal::CaptureStdout();
        BiosTrap(*m, cpu);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        EXPECT_EQ(cpu.AF.w, c.af) << std::hex << c.entry;
        EXPECT_EQ(cpu.HL.w, c.entry == 0x4019 ? 0 : 0x5555) << std::hex << c.entry;
        EXPECT_EQ(cpu.PC.w, c.entry + 2);
    }
}

// Without the choice page the format is always 720 KB double sided.
TEST(BiosTrap, WithoutAChoiceDskfmtAlwaysFormatsDoubleSided) {
    machine_test::ScratchDir dir;
    auto m = std::make_unique<Machine>();
    m->options.verbose = 0;
    const std::string image = dir.File("new.dsk");
    ASSERT_TRUE(OpenDiskImage(*m, 1, image.c_str()));
    Z80Cpu cpu = CallTo(0x401C, 0x0700, 0x0100);   // choice 7, drive B
    BiosTrap(*m, cpu);
    CloseDiskImage(*m, 1);
    EXPECT_EQ(cpu.AF.w & 1, 0);
    std::vector<uint8_t> disk = ReadWholeFile(image);
    ASSERT_EQ(disk.size(), size_t(737280));
    EXPECT_EQ(disk[0x15], 0xF9);
    EXPECT_EQ(disk[0x16], 3);   // sectors per FAT
}
