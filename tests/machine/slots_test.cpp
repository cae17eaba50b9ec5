// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>

#include "machine/machine.h"
#include "machine/memory.h"
#include "tests/machine/machine_fixture.h"

namespace {

using namespace machine_test;

constexpr uint8_t AllPagesSlot3 = 0xFF;
constexpr uint8_t AllPagesSubslot2 = 0xAA;

void SelectRamEverywhere(MachineUnderTest& t) {
    WritePrimarySlot(t.m, AllPagesSlot3);
    WriteMemory(t.m, 0xFFFF, AllPagesSubslot2);
}

TEST(Slots, AfterStartEveryPageShowsSlotZeroAndNothingIsWritable) {
    MachineUnderTest t;
    for (int w = 0; w < 8; ++w) EXPECT_TRUE(t.ShowsEmpty(w)) << w;
    WriteMemory(t.m, 0xC000, 0x12);
    EXPECT_EQ(ReadMemory(t.m, 0xC000), 0xFF);
    // RAM block 0 is the block the mapper puts at C000h; it was not touched.
    EXPECT_EQ(t.m.memory.RamBlocks[0][0], 0);
}

TEST(Slots, SlotThreeTwoEverywhereShowsTheMapperBlocksInOrder) {
    MachineUnderTest t;
    SelectRamEverywhere(t);
    EXPECT_EQ(ReadMemory(t.m, 0xFFFF), 0x55);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(t.Window(2 * p), t.m.memory.RamBlocks[3 - p]) << p;
        EXPECT_EQ(t.Window(2 * p + 1), t.m.memory.RamBlocks[3 - p] + 0x2000) << p;
        EXPECT_TRUE(t.m.memory.PageWritable[p]);
    }
    WriteMemory(t.m, 0x8123, 0x42);
    EXPECT_EQ(ReadMemory(t.m, 0x8123), 0x42);
    EXPECT_EQ(t.m.memory.RamBlocks[1][0x0123], 0x42);
    // FFFFh stays the sub-slot register while page 3 shows slot 3.
    WriteMemory(t.m, 0xFFFE, 0x99);
    EXPECT_EQ(ReadMemory(t.m, 0xFFFE), 0x99);
    EXPECT_EQ(t.m.memory.RamBlocks[0][0x3FFF], 0);
}

TEST(Slots, FFFFOutsideSlotThreeIsTheMemoryOfThatSlot) {
    MachineUnderTest t;
    uint8_t rom[0x2000];
    std::memset(rom, 0x3C, sizeof rom);
    WriteMemory(t.m, 0xFFFF, 0xAA);   // dropped: page 3 shows slot 0
    EXPECT_EQ(t.m.memory.SubslotRegister, 0);
    EXPECT_EQ(ReadMemory(t.m, 0xFFFF), 0xFF);

    t.m.memory.SlotMap[1][0][7] = rom;
    WritePrimarySlot(t.m, 0x40);   // page 3 in slot 1
    EXPECT_EQ(ReadMemory(t.m, 0xFFFF), 0x3C);
    WriteMemory(t.m, 0xFFFF, 0x00);
    EXPECT_EQ(rom[0x1FFF], 0x3C);
    t.m.memory.SlotMap[1][0][7] = t.m.memory.EmptyPage;
}

TEST(Slots, SubslotBitsWaitForSlotThree) {
    MachineUnderTest t;
    WritePrimarySlot(t.m, 0xC0);   // page 3 in slot 3, pages 0-2 in slot 0
    WriteMemory(t.m, 0xFFFF, 0x80 | 0x20);   // page 3 -> 3-2, page 2 -> 3-2
    EXPECT_TRUE(t.ShowsEmpty(4));
    EXPECT_FALSE(t.m.memory.PageWritable[2]);
    WritePrimarySlot(t.m, 0xF0);   // page 2 joins slot 3
    EXPECT_EQ(t.Window(4), t.m.memory.RamBlocks[1]);
    EXPECT_TRUE(t.m.memory.PageWritable[2]);
    EXPECT_EQ(ReadSubslotRegister(t.m), static_cast<uint8_t>(~0xA0));
}

TEST(Slots, RewritingTheSameValueChangesNothing) {
    MachineUnderTest t;
    SelectRamEverywhere(t);
    uint8_t* marker = t.m.memory.EmptyPage;
    t.m.cpu.bus.PageTable[0] = marker;
    WritePrimarySlot(t.m, AllPagesSlot3);
    WriteMemory(t.m, 0xFFFF, AllPagesSubslot2);
    EXPECT_EQ(t.Window(0), marker);
    WritePrimarySlot(t.m, 0x00);
    WritePrimarySlot(t.m, AllPagesSlot3);
    EXPECT_EQ(t.Window(0), t.m.memory.RamBlocks[3]);
}

struct MapperCase {
    int ram;
    uint8_t written;
    uint8_t stored;
    uint8_t readBack;
};

class MapperMask : public ::testing::TestWithParam<MapperCase> {};

TEST_P(MapperMask, KeepsTheSegmentInsideTheRam) {
    const MapperCase c = GetParam();
    MachineUnderTest t(c.ram);
    WriteMapper(t.m, 2, c.written);
    EXPECT_EQ(t.m.memory.MapperRegisters[2], c.stored);
    EXPECT_EQ(ReadMapper(t.m, 2), c.readBack);
}

INSTANTIATE_TEST_SUITE_P(Slots, MapperMask,
                         ::testing::Values(MapperCase{4, 7, 3, 0xFF}, MapperCase{8, 9, 1, 0xF9},
                                           MapperCase{10, 0x17, 7, 0xF7}, MapperCase{10, 0x1A, 10, 0xFA},
                                           MapperCase{256, 0xC8, 0xC8, 0xC8}, MapperCase{1, 0xFF, 0, 0xFF}));

TEST(Slots, MapperBlockPastTheRamShowsTheEmptyPage) {
    MachineUnderTest t(6);   // mask 7: blocks 6 and 7 do not exist
    SelectRamEverywhere(t);
    for (uint8_t block : {6, 7}) {
        WriteMapper(t.m, 1, block);
        EXPECT_TRUE(t.ShowsEmpty(2));
        EXPECT_TRUE(t.ShowsEmpty(3));
        EXPECT_FALSE(t.m.memory.PageWritable[1]);
        WriteMemory(t.m, 0x5FFF, 0x00);
        EXPECT_EQ(ReadMemory(t.m, 0x5FFF), 0xFF);
        EXPECT_EQ(ReadMemory(t.m, 0x7FFF), 0xFF);
    }
    WriteMapper(t.m, 1, 5);
    EXPECT_TRUE(t.m.memory.PageWritable[1]);
    EXPECT_EQ(t.Window(3), t.m.memory.RamBlocks[5] + 0x2000);
}

TEST(Slots, MapperWriteForAPageInAnotherSlotWaitsForSlotThreeTwo) {
    MachineUnderTest t;
    WriteMapper(t.m, 2, 5);
    EXPECT_TRUE(t.ShowsEmpty(4));
    WritePrimarySlot(t.m, 0xF0);   // pages 2 and 3 in slot 3, sub-slot 0
    EXPECT_TRUE(t.ShowsEmpty(4));
    WriteMemory(t.m, 0xFFFF, 0x20);   // page 2 to sub-slot 2
    EXPECT_EQ(t.Window(4), t.m.memory.RamBlocks[5]);
    EXPECT_EQ(t.Window(5), t.m.memory.RamBlocks[5] + 0x2000);
}

TEST(Slots, MapperTraceOnlyForChanges) {
    MachineUnderTest t(8, 8);
    ::testing::internal::CaptureStdout();
    WriteMapper(t.m, 2, 5);
    WriteMapper(t.m, 2, 5);
    WriteMapper(t.m, 3, 0x0E);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "RAM-MAPPER: block 5 at 8000h\nRAM-MAPPER: block 6 at C000h\n");
}

TEST(Slots, HardResetClearsRamAndSelectsSlotZero) {
    MachineUnderTest t;
    SelectRamEverywhere(t);
    WriteMemory(t.m, 0x1234, 0x77);
    WriteMapper(t.m, 0, 6);
    ResetSlotsAndRam(t.m);
    EXPECT_EQ(t.m.memory.PrimarySlotRegister, 0);
    EXPECT_EQ(t.m.memory.SubslotRegister, 0);
    EXPECT_TRUE(t.ShowsEmpty(0));
    EXPECT_EQ(t.m.memory.MapperRegisters[0], 6);
    EXPECT_EQ(t.m.memory.RamBlocks[3][0x1234], 0);
}

TEST(Slots, BusFunctionsReachTheMachine) {
    MachineUnderTest t;
    Z80Bus& bus = t.m.cpu.bus;
    bus.OutPort(bus.context, 0x12A8, AllPagesSlot3);
    bus.WriteMemory(bus.context, 0xFFFF, AllPagesSubslot2);
    EXPECT_EQ(bus.ReadSubslotRegister(bus.context), 0x55);
    EXPECT_EQ(bus.InPort(bus.context, 0x00FE), 0xF9);   // mapper page 2 holds 1 of 8
}

}  // namespace
