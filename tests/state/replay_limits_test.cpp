// SPDX-License-Identifier: GPL-3.0-or-later
// What a replay may hold: a reader refuses a count that the bytes left
// cannot hold before making anything for it, and a recording that would pass
// the reader's limits ends there, so that every recording Tavo writes plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>

#include "machine/machine.h"
#include "state/replay.h"
#include "state/state_file.h"
#include "tests/support/machine_run.h"
#include "tests/support/run_program.h"

TEST(ReplayLimits, ACountTheBytesCannotHoldIsRefusedBeforeAnythingIsMade) {
    ReplayLog log;
    log.options.ram = 4;
    log.options.vram = 8;
    log.endFrame = 5;
    log.events.resize(1);
    std::string error;
    const std::string dir = MakeScratchDirectory("limits");
    ASSERT_TRUE(WriteReplayFile(dir + "/one.replay", log, error)) << error;
    std::vector<uint8_t> payload;
    ASSERT_TRUE(ReadStateFile(dir + "/one.replay", payload, error, ReplayKind)) << error;
    // The payload ends with the one event (21 bytes) and the count of media
    // changes (4 bytes); the count of events stands before the event.
    const size_t countAt = payload.size() - 4 - 21 - 4;
    struct Case {
        uint32_t count;
        const char* error;
    } cases[] = {
        {1, ""},
        {2, "a count longer than the state (section RPLY)"},
        {1u << 26, "a count longer than the state (section RPLY)"},
        {(1u << 26) + 1, "a count out of its range (section RPLY)"},
    };
    // The end frame stands before the count: a replay runs a day at most.
    for (const uint32_t end : {50u * 86400u, 50u * 86400u + 1u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> changed = payload;
        std::memcpy(&changed[countAt - 4], &end, 4);
        ReplayLog read;
        EXPECT_EQ(ParseReplay(changed.data(), changed.size(), read, error), end <= 50u * 86400u) << end;
    }
    for (const Case& c : cases) {
        std::vector<uint8_t> changed = payload;
        std::memcpy(&changed[countAt], &c.count, 4);
        ReplayLog read;
        EXPECT_EQ(ParseReplay(changed.data(), changed.size(), read, error), !*c.error) << c.count;
        EXPECT_EQ(error, c.error) << c.count;
        EXPECT_LE(read.events.size(), 1u) << c.count;
    }
    std::filesystem::remove_all(dir);
}

// A 4 MB machine whose RAM packs to nothing less, stepping back again and
// again while recording: the recording ends when it is full and plays.
TEST(ReplayLimits, ARecordingEndsBeforeItPassesWhatAReplayMayHold) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    const std::string dir = MakeScratchDirectory("limits");
    std::vector<uint8_t> noise(4 << 20);
    std::mt19937 random(10);
    for (uint8_t& byte : noise) byte = uint8_t(random());
    bool stopped = false;
    size_t loads = 0;
    MachineRun run;
    run.arguments = {"-msx2"};
    run.frames = 4;
    run.atFrame = [&](Machine& m, int frame) {
        if (frame == 1) StartRecording(m, dir + "/full.replay");
        if (frame != 2) return;
        for (; loads < 20 && m.state.recording; loads++) RecordLoadedState(m, noise);
        stopped = !m.state.recording;
    };
    RunMachine(run);
    EXPECT_TRUE(stopped) << "twenty states of 4 MB of noise pass what a replay may hold";
    EXPECT_NE(run.output.find("The recording is full"), std::string::npos) << run.output;
    ReplayLog log;
    std::string error;
    EXPECT_TRUE(ReadReplayFile(dir + "/full.replay", log, error)) << error;
    const size_t states = size_t(std::count_if(log.events.begin(), log.events.end(),
                                               [](const ReplayEvent& e) { return e.kind == ReplayInput::State; }));
    EXPECT_GE(states, 10u);
    EXPECT_LT(states, loads);
    std::filesystem::remove_all(dir);
}
