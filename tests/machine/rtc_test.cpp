// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "machine/io_ports.h"
#include "machine/machine.h"
#include "machine/rtc.h"
#include "tests/machine/machine_fixture.h"

namespace {

using namespace machine_test;

void WriteRegister(Machine& m, uint8_t r, uint8_t value) {
    OutPort(m, 0xB4, r);
    OutPort(m, 0xB5, value);
}

void SelectBlock(Machine& m, uint8_t block) {
    WriteRegister(m, 13, block);
}

uint8_t ReadRegister(Machine& m, uint8_t r) {
    OutPort(m, 0xB4, r);
    return InPort(m, 0xB5);
}

time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    struct tm local = {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

TEST(Rtc, BlockZeroReadsTheDigitsOfTheLocalTime) {
    struct Case {
        time_t when;
        std::vector<uint8_t> registers;   // 0 to 12
    };
    const Case cases[] = {
        // Friday 5 March 1999, 14:07:35.
        {LocalTime(1999, 3, 5, 14, 7, 35),
         {0xF5, 0xF3, 0xF7, 0xF0, 0xF4, 0xF1, 0xF6, 0xF5, 0xF0, 0xF3, 0xF0, 0xF9, 0xF1}},
        // Sunday 28 December 2025, 09:59:08.
        {LocalTime(2025, 12, 28, 9, 59, 8),
         {0xF8, 0xF0, 0xF9, 0xF5, 0xF9, 0xF0, 0xF1, 0xF8, 0xF2, 0xF2, 0xF1, 0xF5, 0xF4}},
    };
    for (const Case& c : cases) {
        MachineUnderTest t;
        InitIoState(t.m);
        t.m.clock.TimeOverride = c.when;
        std::vector<uint8_t> read;
        for (uint8_t r = 0; r <= 12; ++r) read.push_back(ReadRegister(t.m, r));
        EXPECT_EQ(read, c.registers);
    }
}

// Blocks 1-3 are memory; only the setup blocks 2 and 3 make CMOS.ROM worth writing.
TEST(Rtc, MemoryBlocksKeepWhatIsWritten) {
    struct Case {
        uint8_t block, reg, value;
        int byte;
        bool changed;
    };
    for (const Case c : {Case{2, 4, 0x07, 30, true}, Case{1, 12, 0x3A, 25, false}, Case{3, 0, 0x16, 39, true}}) {
        MachineUnderTest t;
        InitIoState(t.m);
        SelectBlock(t.m, c.block);
        WriteRegister(t.m, c.reg, c.value);
        EXPECT_EQ(t.m.clock.CmosMemory[c.byte], c.value);
        EXPECT_EQ(t.m.clock.CmosChanged, c.changed);
        EXPECT_EQ(ReadRegister(t.m, c.reg), c.value | 0xF0);
    }
}

TEST(Rtc, ModeRegisterAndUnusedRegisters) {
    MachineUnderTest t;
    InitIoState(t.m);
    SelectBlock(t.m, 0x0B);
    EXPECT_EQ(ReadRegister(t.m, 13), 0xFB);
    WriteRegister(t.m, 14, 0x00);
    WriteRegister(t.m, 15, 0x00);
    EXPECT_EQ(ReadRegister(t.m, 14), 0xFF);
    EXPECT_EQ(ReadRegister(t.m, 15), 0xFF);
    EXPECT_EQ(t.m.clock.RtcMode, 0x0B);
    EXPECT_FALSE(t.m.clock.CmosChanged);
}

TEST(Rtc, CmosRomOfTheWrongSizeGivesTheDefaults) {
    struct Case {
        size_t size;
        const char* log;
        bool loaded;
    };
    for (const Case c : {Case{40, "Found CMOS.ROM: loading...FAILED\n", false},
                         Case{52, "Found CMOS.ROM: loading...OK\n", true},
                         Case{0, "", false}}) {
        MachineUnderTest t(8, 1);
        ScratchDir dir;
        t.m.RomFileNames[RomCmos] = dir.File("cmos.rom");
        if (c.size) WriteFile(t.m.RomFileNames[RomCmos], std::vector<uint8_t>(c.size, 0x11));
        ::testing::internal::CaptureStdout();
        LoadCmosRom(t.m);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.log);
        EXPECT_EQ(t.m.clock.CmosMemory[0], c.loaded ? 0x11 : 0x00);
        EXPECT_EQ(t.m.clock.CmosMemory[30], c.loaded ? 0x11 : 0x28);
        EXPECT_EQ(t.m.clock.CmosMemory[34], c.loaded ? 0x11 : 0x04);
        EXPECT_EQ(t.m.clock.CmosMemory[51], c.loaded ? 0x11 : 0x00);
    }
}

TEST(Rtc, CmosRomIsWrittenBackOnlyWhenTheSetupChanged) {
    MachineUnderTest t(8, 1);
    ScratchDir dir;
    t.m.RomFileNames[RomCmos] = dir.File("cmos.rom");
    WriteFile(t.m.RomFileNames[RomCmos], std::vector<uint8_t>(40, 0x11));
    t.m.options.verbose = 0;
    LoadCmosRom(t.m);
    t.m.options.verbose = 1;
    InitIoState(t.m);
    SelectBlock(t.m, 1);
    WriteRegister(t.m, 0, 0x09);
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(WriteCmosBack(t.m));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(std::filesystem::file_size(t.m.RomFileNames[RomCmos]), 40u);

    SelectBlock(t.m, 3);
    WriteRegister(t.m, 0, 0x06);
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(WriteCmosBack(t.m));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Writing CMOS.ROM...OK\n");
    MachineUnderTest again;
    again.m.RomFileNames[RomCmos] = t.m.RomFileNames[RomCmos];
    LoadCmosRom(again.m);
    EXPECT_EQ(0, std::memcmp(again.m.clock.CmosMemory, t.m.clock.CmosMemory, CmosSize));
    EXPECT_EQ(again.m.clock.CmosMemory[13], 0x09);
    EXPECT_EQ(again.m.clock.CmosMemory[39], 0x06);

    t.m.RomFileNames[RomCmos] = dir.File("no/such/dir/cmos.rom");
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(WriteCmosBack(t.m));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Writing CMOS.ROM...FAILED (No such file or directory)\n");
}

}  // namespace
