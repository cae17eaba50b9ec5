// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever the emulated program writes to memory and ports, every page-table
// window stays a whole block the machine allocated.
#include <gtest/gtest.h>

#include <set>

#include "machine/cartridge.h"
#include "machine/io_ports.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "tests/machine/machine_fixture.h"

namespace {

using namespace machine_test;

std::set<const uint8_t*> KnownBlocks(const Machine& m) {
    std::set<const uint8_t*> known = {m.memory.EmptyPage};
    for (const uint8_t* ram : m.memory.RamBlocks) {
        if (ram != m.memory.EmptyPage) known.insert({ram, ram + 0x2000});
    }
    for (const auto& cartridge : m.carts.CartridgeBlocks) known.insert(std::begin(cartridge), std::end(cartridge));
    return known;
}

TEST(BadProgram, WindowsStayInsideAllocatedBlocks) {
    for (uint8_t type = 0; type < MegaRomTypeCount; ++type) {
        MachineUnderTest t(6);
        ScratchDir dir;
        InitIoState(t.m);
        t.m.options.romTypeA = type;
        t.m.options.romTypeB = static_cast<uint8_t>((type + 3) % MegaRomTypeCount);
        WriteFile(dir.File("a.rom"), CartridgeImage(type == 1 || type >= 5 ? 12 : 13));
        WriteFile(dir.File("b.rom"), CartridgeImage(6));
        ASSERT_EQ(LoadCartridge(t.m, dir.File("a.rom").c_str(), 0), CartridgeLoad::Loaded);
        ASSERT_EQ(LoadCartridge(t.m, dir.File("b.rom").c_str(), 1), CartridgeLoad::Loaded);
        const std::set<const uint8_t*> known = KnownBlocks(t.m);

        uint32_t seed = 12345u + type;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<uint8_t>(seed >> 16);
        };
        for (int round = 0; round < 64; ++round) {
            for (int port = 0; port < 256; ++port) {
                OutPort(t.m, static_cast<uint16_t>(next() << 8 | port), next());
                InPort(t.m, static_cast<uint16_t>(port));
            }
            for (int i = 0; i < 4096; ++i) {
                const uint16_t address = static_cast<uint16_t>(next() << 8 | next());
                WriteMemory(t.m, address, next());
                ReadMemory(t.m, address);
            }
            for (int w = 0; w < 8; ++w) {
                ASSERT_TRUE(known.count(t.m.cpu.bus.PageTable[w])) << int(type) << " window " << w;
            }
        }
    }
}

}  // namespace
