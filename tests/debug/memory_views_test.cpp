// SPDX-License-Identifier: GPL-3.0-or-later
// Memory views: a slot whatever is selected, a RAM mapper segment whatever
// the mapper shows, the processor's view, and names that name nothing.
#include "debug/memory_views.h"

#include <gtest/gtest.h>

#include "tests/machine/machine_fixture.h"

using debugger::MemorySpace;
using debugger::MemoryView;

TEST(MemoryViews, ReadSlotsAndSegmentsWithoutSelectingThem) {
    machine_test::MachineUnderTest t(8);
    Machine& m = t.m;
    WritePrimarySlot(m, 0xFF);      // slot 3 everywhere
    WriteSubslotRegister(m, 0xAA);  // sub-slot 2: the RAM
    for (int page = 0; page < 4; ++page) WriteMapper(m, page, uint8_t(page));
    WriteMemory(m, 0x8123, 0x5A);   // segment 2, offset 0123h
    WriteMapper(m, 2, 5);           // and segment 5 shown there now
    WriteMemory(m, 0x8123, 0xA5);
    WritePrimarySlot(m, 0x00);      // the processor sees slot 0 now
    const uint8_t slotBefore = m.memory.PrimarySlotRegister, subBefore = m.memory.SubslotRegister;

    const std::optional<MemoryView> ram2 = debugger::ParseMemoryView("ram:2");
    const std::optional<MemoryView> ram5 = debugger::ParseMemoryView("ram:5");
    const std::optional<MemoryView> slot32 = debugger::ParseMemoryView("slot:3-2");
    ASSERT_TRUE(ram2 && ram5 && slot32);
    EXPECT_EQ(debugger::PeekView(m, *ram2, 0x0123), 0x5A);
    EXPECT_EQ(debugger::PeekView(m, *ram5, 0x0123), 0xA5);
    EXPECT_EQ(debugger::PeekView(m, *slot32, 0x8123), 0xA5);   // as the mapper shows it there
    EXPECT_EQ(debugger::ViewSize(m, *ram2), 0x4000u);
    EXPECT_EQ(debugger::ViewSize(m, *slot32), 0x10000u);
    // Past the machine's RAM, or past the end of a view: nothing.
    EXPECT_EQ(debugger::ViewSize(m, *debugger::ParseMemoryView("ram:8")), 0u);
    EXPECT_EQ(debugger::PeekView(m, *debugger::ParseMemoryView("ram:8"), 0), 0xFF);
    EXPECT_EQ(debugger::PeekView(m, *ram2, 0x4000), 0xFF);
    EXPECT_EQ(debugger::PeekView(m, MemoryView{}, 0x8123), debugger::PeekView(m, *debugger::ParseMemoryView("slot:0"), 0x8123));
    // Nothing was selected by reading.
    EXPECT_EQ(m.memory.PrimarySlotRegister, slotBefore);
    EXPECT_EQ(m.memory.SubslotRegister, subBefore);
    for (const char* bad : {"slot:1-2", "slot:4", "ram:256", "rom:C:1", "rom:A:", "mem", "slot:"})
        EXPECT_FALSE(debugger::ParseMemoryView(bad)) << bad;
    // Writes reach RAM wherever it is shown, never ROM or empty places.
    EXPECT_TRUE(debugger::PokeView(m, *ram2, 0x0124, 0x77));
    EXPECT_TRUE(debugger::PokeView(m, *slot32, 0x8125, 0x66));   // segment 5 there
    EXPECT_EQ(debugger::PeekView(m, *ram2, 0x0124), 0x77);
    EXPECT_EQ(debugger::PeekView(m, *ram5, 0x0125), 0x66);
    EXPECT_FALSE(debugger::PokeView(m, MemoryView{}, 0x0000, 0x12));   // slot 0 here: no RAM
    EXPECT_FALSE(debugger::PokeView(m, *debugger::ParseMemoryView("slot:0"), 0x8000, 0x12));
    EXPECT_FALSE(debugger::PokeView(m, *ram2, 0x4000, 0x12));
    const std::optional<MemoryView> rom = debugger::ParseMemoryView("rom:B:12");
    ASSERT_TRUE(rom);
    EXPECT_EQ(rom->space, MemorySpace::RomBlock);
    EXPECT_EQ(rom->slot, 1);
    EXPECT_EQ(rom->segment, 12);
    EXPECT_EQ(debugger::ViewSize(m, *rom), 0u);   // no cartridge
}
