// SPDX-License-Identifier: GPL-3.0-or-later
// Expressions on a real machine: its registers, memory as the processor's
// data reads see it, and the VRAM.
#include "debug/machine_context.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "tests/machine/machine_fixture.h"

using debugger::MachineContext;
using debugger::RegisterId;

namespace {

TEST(MachineContext, ReadsTheProcessorRecord) {
    machine_test::MachineUnderTest t;
    Z80Cpu& c = t.m.cpu.regs;
    const std::tuple<RegisterId, Z80Pair Z80Cpu::*, uint16_t> pairs[] = {
        {RegisterId::AF, &Z80Cpu::AF, 0x1234},     {RegisterId::BC, &Z80Cpu::BC, 0x2345},
        {RegisterId::DE, &Z80Cpu::DE, 0x3456},     {RegisterId::HL, &Z80Cpu::HL, 0x4567},
        {RegisterId::IX, &Z80Cpu::IX, 0x5678},     {RegisterId::IY, &Z80Cpu::IY, 0x6789},
        {RegisterId::SP, &Z80Cpu::SP, 0xF000},     {RegisterId::PC, &Z80Cpu::PC, 0x4010},
        {RegisterId::AF2, &Z80Cpu::AltAF, 0x1111}, {RegisterId::BC2, &Z80Cpu::AltBC, 0x2222},
        {RegisterId::DE2, &Z80Cpu::AltDE, 0x3333}, {RegisterId::HL2, &Z80Cpu::AltHL, 0x4444},
    };
    for (const auto& [id, pair, value] : pairs) (c.*pair).w = value;
    c.I = 0x3F;
    c.RCounter = 0x1F5;   // R counts its low seven bits only
    c.RStored = 0x80;
    MachineContext context(t.m);
    for (const auto& [id, pair, value] : pairs) EXPECT_EQ(context.Register(id), value) << static_cast<int>(id);
    EXPECT_EQ(context.Register(RegisterId::I), 0x3F);
    EXPECT_EQ(context.Register(RegisterId::R), 0xF5);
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
