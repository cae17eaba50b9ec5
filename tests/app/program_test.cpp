// Runs the built tavo-headless program as a user would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/run_program.h"

TEST(Program, HelpPagePausesEveryScreenAndFails) {
    ProgramResult r = RunHeadless("-help");
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> lines = SplitLines(r.output);
    // Three banner lines, 93 help lines, four pauses each followed by a
    // blank line.
    ASSERT_EQ(lines.size(), 3u + 93u + 4u * 2u) << r.output;
    EXPECT_EQ(lines[3], "Usage: tavo [-option1 [-option2...]] [filename1] [filename2]");
    int pauses[] = {3 + 21, 3 + 44 + 2, 3 + 67 + 4, 3 + 90 + 6};
    for (int at : pauses) EXPECT_EQ(lines[at], "-- More --") << at;
    EXPECT_EQ(lines.back(), "                              - Select PC Speaker channel list [3,2,1]");
}

TEST(Program, OptionErrorsEndWithStatusOne) {
    struct Case {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"-video", "-video: Missing parameter\n"},
        {"-shm", "Wrong option '-shm'\n"},
        {"a b c", "Excessive filename 'c'\n"},
        {"--frames", "--frames: Missing parameter\n"},
        {"--press 1:NOKEY:2", "--press: unknown key 'NOKEY'\n"},
        {"--joy 1:UP+SIDEWAYS:2", "--joy: unknown direction or button 'SIDEWAYS'\n"},
        {"--joy 1:UP", "--joy: bad value '1:UP'\n"},
        {"--start-key NOKEY", "--start-key: bad value 'NOKEY'\n"},
    };
    for (const Case& c : cases) {
        ProgramResult r = RunHeadless(c.arguments);
        EXPECT_EQ(r.status, 1) << c.arguments;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Deallocating"), std::string::npos) << c.arguments;
    }
}
