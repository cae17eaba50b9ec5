// SPDX-License-Identifier: GPL-3.0-or-later
// Expressions on a real machine: its registers, memory as the processor's
// data reads see it, and the VRAM.
#include "debug/machine_context.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/machine/machine_fixture.h"

using debugger::MachineContext;
using debugger::RegisterId;

namespace {

TEST(MachineContext, ReadsTheProcessorRecord) {
    machine_test::MachineUnderTest t;
    Z80Cpu& c = t.m.cpu.regs;
    c.AF.w = 0x1234;
    c.BC.w = 0x2345;
    c.DE.w = 0x3456;
    c.HL.w = 0x4567;
    c.IX.w = 0x5678;
    c.IY.w = 0x6789;
    c.SP.w = 0xF000;
    c.PC.w = 0x4010;
    c.AltAF.w = 0x1111;
    c.AltBC.w = 0x2222;
    c.AltDE.w = 0x3333;
    c.AltHL.w = 0x4444;
    c.I = 0x3F;
    c.RCounter = 0x1F5;   // R counts its low seven bits only
    c.RStored = 0x80;
    const std::pair<RegisterId, uint16_t> cases[] = {
        {RegisterId::AF, 0x1234},  {RegisterId::BC, 0x2345},  {RegisterId::DE, 0x3456},
        {RegisterId::HL, 0x4567},  {RegisterId::IX, 0x5678},  {RegisterId::IY, 0x6789},
        {RegisterId::SP, 0xF000},  {RegisterId::PC, 0x4010},  {RegisterId::AF2, 0x1111},
        {RegisterId::BC2, 0x2222}, {RegisterId::DE2, 0x3333}, {RegisterId::HL2, 0x4444},
        {RegisterId::I, 0x3F},     {RegisterId::R, 0xF5},
    };
    MachineContext context(t.m);
    for (const auto& [r, value] : cases) EXPECT_EQ(context.Register(r), value) << static_cast<int>(r);
}

// Every address reads as the processor's data read does, in slot settings
// with and without the expanded slot 3 at FFFFh, and reading changes nothing.
TEST(MachineContext, PeeksAsTheProcessorReads) {
    machine_test::MachineUnderTest t;
    MachineContext context(t.m);
    for (uint8_t slots : {0x00, 0xF0, 0xFF}) {
        WritePrimarySlot(t.m, slots);
        WriteSubslotRegister(t.m, 0xA5);
        for (uint32_t a = 0xC000; a < 0x10000; a += 0x111) WriteMemory(t.m, static_cast<uint16_t>(a), a & 0xFF);
        MemoryState before = t.m.memory;
        for (uint32_t a = 0; a < 0x10000; ++a)
            ASSERT_EQ(context.Peek(static_cast<uint16_t>(a)), ReadMemory(t.m, static_cast<uint16_t>(a))) << a;
        EXPECT_EQ(t.m.memory.SubslotRegister, before.SubslotRegister);
        EXPECT_EQ(t.m.memory.PrimarySlotRegister, before.PrimarySlotRegister);
    }
}

TEST(MachineContext, PeeksTheVram) {
    machine_test::MachineUnderTest t;
    MachineContext context(t.m);
    EXPECT_EQ(context.VramPeek(0x1800), 0);   // no VRAM yet
    std::vector<uint8_t> vram(VramAddressSpace);
    vram[0x1800] = 0x41;
    vram[0x1FFFF] = 0x77;
    t.m.vdp.Vram = vram.data();
    EXPECT_EQ(context.VramPeek(0x1800), 0x41);
    EXPECT_EQ(context.VramPeek(0x21800), 0x41);
    EXPECT_EQ(context.VramPeek(0xFFFFFFFF), 0x77);
    t.m.vdp.Vram = nullptr;
}

}  // namespace
