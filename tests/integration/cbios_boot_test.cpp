// SPDX-License-Identifier: GPL-3.0-or-later
// The default machines boot the C-BIOS ROMs and keep running.
#include <gtest/gtest.h>

#include "machine/machine.h"
#include "machine/memory.h"
#include "tests/support/machine_run.h"
#include "video/vdp.h"

namespace {

constexpr uint16_t Jiffy = 0xFC9E;   // the BIOS counts its interrupts here

uint16_t ReadWord(Machine& m, uint16_t address) {
    return uint16_t(ReadMemory(m, address) | ReadMemory(m, uint16_t(address + 1)) << 8);
}

}  // namespace

TEST(CbiosBoot, EachModelRunsThreeHundredFrames) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    struct Case {
        const char* model;
        int ifreq;
        int expectedScreenMode;
    } cases[] = {
        {"-msx1", 50, 1}, {"-msx2", 50, 1}, {"-msx2+", 50, 1}, {"-msx2", 60, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " at " + std::to_string(c.ifreq) + " Hz");
        MachineRun run;
        run.arguments = {c.model, "-ifreq", std::to_string(c.ifreq)};
        uint16_t jiffyAt100 = 0, jiffyAt200 = 0;
        run.atFrame = [&](Machine& m, int frame) {
            if (frame == 100) jiffyAt100 = ReadWord(m, Jiffy);
            if (frame == 200) jiffyAt200 = ReadWord(m, Jiffy);
        };
        // Looked at when the run ended, checked once the output is no longer captured.
        struct {
            bool ended = false;
            int pageSlot = -1, pageSubslot = -1, screenMode = -1;
            uint32_t vblanks = 0;
            double framesPerSecond = 0;
        } seen;
        run.atEnd = [&](Machine& m) {
            seen.ended = true;
            seen.pageSlot = m.memory.PageSlot[3];
            seen.pageSubslot = m.memory.PageSubslot[3];
            seen.screenMode = m.vdp.ScreenMode;
            seen.vblanks = m.vdp.VBlankCount;
            seen.framesPerSecond = 3579545.0 / (313 * 3 * m.cpu.TickPeriod);
        };
        RunMachine(run);
        EXPECT_EQ(run.status, 0);
        ASSERT_TRUE(seen.ended);
        EXPECT_EQ(run.framesRun, 300);
        // The BIOS found its RAM in slot 3-2 and shows it in page 3.
        EXPECT_EQ(seen.pageSlot, 3);
        EXPECT_EQ(seen.pageSubslot, 2);
        EXPECT_EQ(seen.screenMode, c.expectedScreenMode);
        // Interrupts are delivered from the frame the BIOS enables them on.
        EXPECT_GE(seen.vblanks, 290u);
        EXPECT_LE(seen.vblanks, 300u);
        // 313 lines of three ticks make one frame.
        EXPECT_NEAR(seen.framesPerSecond, c.ifreq, 1.0);
        // Every frame interrupt reached the BIOS's handler.
        EXPECT_EQ(uint16_t(jiffyAt200 - jiffyAt100), 100);
        EXPECT_EQ(run.output.find("Unknown BIOS trap"), std::string::npos) << run.output;
    }
}
