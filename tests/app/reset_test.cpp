// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/startup.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "tests/support/machine_run.h"

TEST(Reset, SoftKeepsMemoryAndSlotsHardClearsThem) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    struct Seen {
        uint8_t marker = 0;
        uint8_t primarySlots = 0;
        uint16_t pc = 0xFFFF;
        uint8_t ramBehindPage3 = 0;   // the first byte of the RAM block mapped at C000h
    } beforeSoft, afterSoft, afterHard;
    auto look = [](Machine& m) {
        const uint8_t* block = m.memory.RamBlocks[m.memory.MapperRegisters[3] & m.memory.RamMask];
        return Seen{ReadMemory(m, 0xC000), m.memory.PrimarySlotRegister, m.cpu.regs.PC.w, block[0]};
    };
    MachineRun run;
    run.frames = 60;
    run.atFrame = [&](Machine& m, int frame) {
        if (frame != 50) return;
        WriteMemory(m, 0xC000, 0x5A);   // page 3 shows RAM by now
        beforeSoft = look(m);
        ResetMachine(m, false);
        afterSoft = look(m);
        ResetMachine(m, true);
        afterHard = look(m);
    };
    RunMachine(run);
    EXPECT_EQ(beforeSoft.marker, 0x5A);
    EXPECT_NE(beforeSoft.primarySlots, 0);
    EXPECT_EQ(afterSoft.marker, 0x5A);
    EXPECT_EQ(afterSoft.primarySlots, beforeSoft.primarySlots);
    EXPECT_EQ(afterSoft.pc, 0);
    EXPECT_EQ(afterHard.primarySlots, 0);
    EXPECT_EQ(afterHard.pc, 0);
    // With slot 0 everywhere C000h is empty; the RAM block behind it was cleared.
    EXPECT_EQ(afterHard.marker, 0xFF);
    EXPECT_EQ(beforeSoft.ramBehindPage3, 0x5A);
    EXPECT_EQ(afterHard.ramBehindPage3, 0);
    EXPECT_EQ(run.framesRun, 60);   // and the machine boots again
}
