// SPDX-License-Identifier: GPL-3.0-or-later
// Our own cartridge programs run on the C-BIOS MSX2 ROMs and leave their marks
// in RAM.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cpu/z80.h"
#include "machine/bus.h"
#include "machine/cartridge.h"
#include "machine/io_ports.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "machine/system_roms.h"
#include "video/vdp.h"

namespace {

const std::string CbiosDir = "/usr/share/cbios";

struct CbiosMachine {
    std::unique_ptr<Machine> owner = std::make_unique<Machine>();
    Machine& m = *owner;

    // Builds an MSX2 with one cartridge in slot 1; false when C-BIOS is absent.
    bool Start(const std::string& cartridge, uint8_t type) {
        if (!std::filesystem::exists(CbiosDir + "/cbios_main_msx2.rom")) return false;
        m.options.verbose = 0;
        m.options.model = 1;
        m.options.ram = 8;
        m.options.vram = 8;
        m.options.sync = 0;
        m.options.romTypeA = type;
        m.options.cartA = cartridge.c_str();
        m.options.cartB = nullptr;
        m.RomFileNames[RomMsx2] = CbiosDir + "/cbios_main_msx2.rom";
        m.RomFileNames[RomMsx2Ext] = CbiosDir + "/cbios_sub.rom";
        AdjustCycleTables(m.cpu, 1);
        EXPECT_TRUE(AllocateEmptyPage(m));
        EXPECT_TRUE(AllocateVram(m));
        EXPECT_TRUE(AllocateRamBlocks(m));
        EXPECT_TRUE(LoadSystemRoms(m));
        InitializeMemoryMap(m);
        ConnectBus(m);
        m.cpu.PendingIrq = &m.vdp.PendingIrq;
        VdpReset(m);
        InitIoState(m);
        ResetCpu(m.cpu);
        return true;
    }
    ~CbiosMachine() {
        ReleaseVram(m);
        ReleaseMachineMemory(m);
    }
    // Runs about 'seconds' of emulated time (a third of a scanline per slice).
    void Run(double seconds) {
        const long slices = static_cast<long>(seconds * 3579545 / m.cpu.TickPeriod);
        for (long i = 0; i < slices; ++i) RunSlice(m.cpu);
    }
    // A byte of the RAM at C000h-FFFFh as the mapper had it at start (block 0).
    uint8_t Ram(uint16_t address) const { return m.memory.RamBlocks[0][address - 0xC000]; }
    std::string RamText(uint16_t address, int length) const {
        std::string text;
        for (int i = 0; i < length; ++i) text.push_back(static_cast<char>(Ram(address + i)));
        return text;
    }
};

std::string TestRom(const char* name) {
    return std::string(TAVO_TEST_ROM_DIR) + "/" + name;
}

TEST(TestRomsOnCbios, PlainRomWritesItsSignature) {
    CbiosMachine t;
    const std::string rom = TestRom("plain16k.rom");
    if (!t.Start(rom, MegaRomKonami8k)) GTEST_SKIP() << "C-BIOS is not installed";
    t.Run(5.0);   // C-BIOS shows its logo for about 2.5 s first
    EXPECT_EQ(t.RamText(0xC000, 4), "TAVO");
}

// The ROM switches through 7000h, which both Konami SCC mapper types decode.
TEST(TestRomsOnCbios, KonamiSccRomRunsCodeFromEveryBank) {
    for (uint8_t type : {MegaRomKonami8k, MegaRomKonami5}) {
        CbiosMachine t;
        const std::string rom = TestRom("konami_scc.rom");
        if (!t.Start(rom, type)) GTEST_SKIP() << "C-BIOS is not installed";
        t.Run(5.0);
        EXPECT_EQ(t.RamText(0xC010, 16), "@ABCDEFGHIJKLMNO") << int(type);
        EXPECT_EQ(t.RamText(0xC020, 4), "DONE") << int(type);
        EXPECT_EQ(t.m.carts.CartridgeBanks[0][1], 1) << int(type);
    }
}

}  // namespace
