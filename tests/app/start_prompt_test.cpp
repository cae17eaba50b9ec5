// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "machine/machine.h"
#include "tests/support/machine_run.h"

// Esc cancels; so does the quit key F10, which closing the window sends.
TEST(StartPrompt, EscapeAndTheQuitKeyCancelWithoutRunning) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    for (uint8_t key : {0x01, 0x44}) {
        MachineRun run;
        run.startKeys = {key, uint8_t(key | 0x80)};
        bool ran = false;
        run.atEnd = [&](Machine&) { ran = true; };
        RunMachine(run);
        EXPECT_EQ(run.status, 0) << int(key);
        EXPECT_FALSE(ran) << int(key);
        EXPECT_EQ(run.framesRun, 0) << int(key);
        EXPECT_EQ(run.output.find("Shutting down"), std::string::npos) << int(key);
        EXPECT_EQ(run.output.find("EXITED"), std::string::npos) << int(key);
        EXPECT_NE(run.output.find("Deallocating memory...OK"), std::string::npos) << int(key);
    }
}

TEST(StartPrompt, AnyOtherKeyStarts) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    MachineRun run;
    run.startKeys = {0x1E, 0x9E};   // A
    run.frames = 5;
    RunMachine(run);
    EXPECT_EQ(run.framesRun, 5);
    EXPECT_NE(run.output.find("EXITED at PC = "), std::string::npos);
}
