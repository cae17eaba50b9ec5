// SPDX-License-Identifier: GPL-3.0-or-later
// A save, a recording or a replay that did not happen ends tavo-headless
// with status 1, as a screenshot or a WAV that could not be written does;
// numbers outside what the options take are refused at the start instead of
// being cut to their low bits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "state/replay.h"
#include "state/state_file.h"
#include "tests/support/run_program.h"

namespace {

bool Exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

}  // namespace

TEST(StateStatuses, SavesAndRecordingsThatDidNotHappenFailTheRun) {
    const std::string dir = MakeScratchDirectory("statuses");
    std::ofstream(dir + "/victim") << "the user's own file\n";
    std::filesystem::create_symlink(dir + "/victim", dir + "/link.state");
    std::filesystem::create_symlink(dir + "/victim", dir + "/link.replay");
    struct Case {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"--frames 10 --save-state 5:link.state", "Cannot save the state to link.state: it is a symbolic link"},
        {"--frames 10 --save-state 5:missing/s.state", "Cannot save the state to missing/s.state"},
        {"--frames 10 --record link.replay", "Cannot write the replay link.replay: it is a symbolic link"},
        {"--frames 10 --record missing/r.replay", "Cannot write the replay missing/r.replay"},
        {"--frames 10 --save-state 0:s.state", "--save-state: bad value '0:s.state'"},
        {"--frames 10 --save-state 4294967297:s.state", "--save-state: bad value '4294967297:s.state'"},
        {"--frames 4294967296", "--frames: bad value '4294967296'"},
        {"--frames 10 --press 4294967297:SPACE:1", "--press: bad value"},
        {"--frames 10 --save-state 20:s.state", "--save-state 20:s.state: the run ends at frame 10 (--frames)"},
    };
    for (const Case& c : cases) {
        ProgramResult r = RunHeadless(std::string("-verbose 0 ") + c.arguments, dir);
        EXPECT_EQ(r.status, 1) << c.arguments << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << "\n" << r.output;
    }
    EXPECT_FALSE(Exists(dir + "/s.state"));
    std::ifstream victim(dir + "/victim");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "the user's own file\n");
    std::filesystem::remove_all(dir);
}

// A replay whose state cannot be loaded where it was recorded ends the run
// there, with status 1.
TEST(StateStatuses, AReplayThatCannotGoOnFailsTheRun) {
    const std::string dir = MakeScratchDirectory("statuses");
    ProgramResult recorded = RunHeadless("-verbose 0 --frames 20 --record r.replay", dir);
    ASSERT_EQ(recorded.status, 0) << recorded.output;
    ReplayLog log;
    std::string error;
    ASSERT_TRUE(ReadReplayFile(dir + "/r.replay", log, error)) << error;
    ReplayEvent load;
    load.frame = 10;
    load.kind = ReplayInput::State;
    load.state = PackState(std::vector<uint8_t>(100, 0x55));
    log.events.push_back(load);
    ASSERT_TRUE(WriteReplayFile(dir + "/bad.replay", log, error)) << error;
    ProgramResult replayed = RunHeadless("-verbose 0 --replay bad.replay", dir);
    EXPECT_EQ(replayed.status, 1) << replayed.output;
    EXPECT_NE(replayed.output.find("The replay cannot go on: cannot load its state"), std::string::npos)
        << replayed.output;
    std::filesystem::remove_all(dir);
}
