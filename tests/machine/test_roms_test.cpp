// SPDX-License-Identifier: GPL-3.0-or-later
// Our own cartridge programs (roms/*.asm) load as the cartridges they claim to be.
#include <gtest/gtest.h>

#include <string>

#include "machine/cartridge.h"
#include "machine/machine.h"
#include "tests/machine/machine_fixture.h"

namespace {

using namespace machine_test;

std::string TestRom(const char* name) {
    return std::string(TAVO_TEST_ROM_DIR) + "/" + name;
}

TEST(TestRoms, PlainRomIsA16kCartridgeAt4000) {
    MachineUnderTest t(8, 1);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(LoadCartridge(t.m, TestRom("plain16k.rom").c_str(), 0), CartridgeLoad::Loaded);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("2 blocks...16kB plain ROM at 4000h-7FFFh\n"), std::string::npos) << log;
    WritePrimarySlot(t.m, 0x04);
    EXPECT_EQ(ReadMemory(t.m, 0x4002) | ReadMemory(t.m, 0x4003) << 8, 0x4010);   // INIT
}

TEST(TestRoms, KonamiSccRomHasCodeForEveryBankAt6000) {
    MachineUnderTest t;
    t.m.options.romTypeA = MegaRomKonami8k;
    ASSERT_EQ(LoadCartridge(t.m, TestRom("konami_scc.rom").c_str(), 0), CartridgeLoad::Loaded);
    EXPECT_EQ(t.m.carts.CartridgeBlockMask[0], 15);
    WritePrimarySlot(t.m, 0x04);
    EXPECT_EQ(ReadMemory(t.m, 0x4000), 'A');
    EXPECT_EQ(ReadMemory(t.m, 0x4001), 'B');
    for (int bank = 1; bank < 16; ++bank) {
        WriteMemory(t.m, 0x7000, static_cast<uint8_t>(bank));
        // LD A,40h+bank; LD (C010h+bank),A; RET
        const uint8_t code[] = {0x3E, static_cast<uint8_t>(0x40 + bank), 0x32, static_cast<uint8_t>(0x10 + bank),
                                0xC0, 0xC9};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(ReadMemory(t.m, 0x6000 + i), code[i]) << bank << " " << i;
    }
}

}  // namespace
