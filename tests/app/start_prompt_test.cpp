#include <gtest/gtest.h>

#include "machine/machine.h"
#include "tests/support/machine_run.h"

TEST(StartPrompt, EscapeCancelsWithoutRunning) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    MachineRun run;
    run.startKeys = {0x01, 0x81};
    bool ran = false;
    run.atEnd = [&](Machine&) { ran = true; };
    RunMachine(run);
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(ran);
    EXPECT_EQ(run.framesRun, 0);
    EXPECT_EQ(run.output.find("Shutting down"), std::string::npos);
    EXPECT_EQ(run.output.find("EXITED"), std::string::npos);
    EXPECT_NE(run.output.find("Deallocating memory...OK"), std::string::npos);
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
