// SPDX-License-Identifier: GPL-3.0-or-later
// A run killed with SIGKILL leaves its expanded image in the temporary
// directory and the new content of a file beside it. The next start removes
// exactly those, says so in one line, and leaves alone what only looks
// alike, what belongs to another user and what a live process still uses.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "storage/temporary_files.h"
#include "tests/machine/machine_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/run_program.h"
#include "tests/support/trap_caller.h"

namespace fs = std::filesystem;

namespace {

constexpr int TimeoutMs = 20000;

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// tavo-headless in dir with TMPDIR tmp, running until it is stopped.
Child StartTavo(const fs::path& dir, const fs::path& tmp, const std::string& log,
                std::vector<std::string> arguments) {
    return StartChild(dir.string(), tmp.string(), log, [arguments]() mutable {
        arguments.insert(arguments.begin(), {TAVO_BINARY_DIR "/tavo-headless", "--frames", "100000000"});
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        return 127;
    });
}

}  // namespace

TEST(Leftovers, AKilledRunsFilesAreRemovedAtTheNextStartAndNothingElse) {
    if (!TrapCallerAvailable()) GTEST_SKIP() << "no C-BIOS ROMs";
    machine_test::ScratchDir scratch;
    const fs::path dir = scratch.path, tmp = dir / "tmp";
    fs::create_directories(tmp);
    const std::string image = (dir / "game.dsk.gz").string(), other = (dir / "other.dsk.gz").string();
    for (const std::string& name : {image, other})
        machine_test::WriteFile(name, machine_test::GzipBytes(std::vector<uint8_t>(4096, 0xE5), scratch.File("z")));

    // A run that is alive keeps its expanded image.
    Child live = StartTavo(dir, tmp, scratch.File("live.txt"), {"-diska", other});
    KillAtExit liveGuard{live};
    ASSERT_TRUE(WaitForOutput(live, "any other key to start", TimeoutMs)) << OutputOf(live);
    const std::vector<std::string> liveFiles = Names(tmp);
    ASSERT_EQ(liveFiles.size(), 1u);

    Child killed = StartTavo(dir, tmp, scratch.File("killed.txt"), {"-diska", image, "-logsnd", "snd.log"});
    KillAtExit killedGuard{killed};
    ASSERT_TRUE(WaitForOutput(killed, "any other key to start", TimeoutMs)) << OutputOf(killed);
    kill(killed.pid, SIGKILL);
    const pid_t dead = killed.pid;
    EXPECT_EQ(WaitForExit(killed, TimeoutMs), -1);
    std::vector<std::string> expanded;
    for (const std::string& name : Names(tmp))
        if (name != liveFiles[0]) expanded.push_back(name);
    ASSERT_EQ(expanded.size(), 1u);
    std::string partial;
    for (const std::string& name : Names(dir))
        if (name.starts_with("snd.log.tavo-" + std::to_string(dead) + "-")) partial = name;
    ASSERT_FALSE(partial.empty()) << "the sound log's new content was left beside it";

    // Names like ours that must stay: a process still holds one (as one in
    // another process-number space would), one is of a running process, one
    // belongs to another user, and one carries no process number at all.
    const std::string suffix = "-abc123";
    const fs::path held = dir / ("held.tavo-" + std::to_string(dead) + suffix);
    const fs::path running = dir / ("running.tavo-" + std::to_string(getpid()) + suffix);
    const fs::path foreign = dir / ("foreign.tavo-" + std::to_string(dead) + suffix);
    const fs::path unmarked = dir / "snd.log.abc123";
    for (const fs::path& p : {held, running, foreign, unmarked}) std::ofstream(p) << "x";
    if (geteuid() == 0) {
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    }
    const int holder = open(held.c_str(), O_RDONLY);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);

    Child next = StartTavo(dir, tmp, scratch.File("next.txt"), {"-diska", image, "-logsnd", "snd.log"});
    KillAtExit nextGuard{next};
    ASSERT_TRUE(WaitForOutput(next, "any other key to start", TimeoutMs)) << OutputOf(next);
    const std::string output = OutputOf(next);
    const std::string line = "Removed 2 file(s) left by a Tavo that was killed: " + (tmp / expanded[0]).string() +
                             ", " + (dir / partial).string() + "\n";
    EXPECT_NE(output.find(line), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(tmp / liveFiles[0])) << "the running Tavo's expanded image stays";
    kill(next.pid, SIGTERM);
    kill(live.pid, SIGTERM);
    EXPECT_EQ(WaitForExit(next, TimeoutMs), 3);
    EXPECT_EQ(WaitForExit(live, TimeoutMs), 3);
    close(holder);

    EXPECT_FALSE(fs::exists(tmp / expanded[0]));
    EXPECT_FALSE(fs::exists(dir / partial));
    for (const fs::path& p : {held, running, foreign, unmarked}) EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_TRUE(fs::is_empty(tmp)) << "the two runs stopped cleanly";
}

// A save killed before its new content was renamed into place leaves that
// content beside the target: in the state slots' folder, beside the files of
// --save-state and --record, and for a name as long as names go under a
// shortened one. The next start removes them all; a slots' folder that does
// not exist is not made for it.
TEST(Leftovers, AKilledSavesNewContentIsRemovedAtTheNextStart) {
    if (!TrapCallerAvailable()) GTEST_SKIP() << "no C-BIOS ROMs";
    machine_test::ScratchDir scratch;
    const fs::path dir = fs::canonical(scratch.path);
    const fs::path slots = dir / "data" / "tavo" / "states", states = dir / "states", replays = dir / "replays";
    for (const fs::path& folder : {slots, states, replays}) fs::create_directories(folder);
    const fs::path targets[] = {slots / "msx2-1.state", states / "s.state", replays / "r.replay",
                                states / (std::string(243, 'n') + ".state")};
    std::vector<std::string> leftovers;
    for (const fs::path& target : targets) {
        const std::vector<std::string> before = Names(target.parent_path());
        const ProgramResult killed = RunWithin(TimeoutMs, [&] {
            std::string partial;
            if (CreateTemporaryFile(PartialStem(target.string()), partial) < 0) return 1;
            raise(SIGKILL);
            return 2;
        });
        ASSERT_EQ(killed.status, -1) << target << "\n" << killed.output;
        for (const std::string& name : Names(target.parent_path()))
            if (std::find(before.begin(), before.end(), name) == before.end())
                leftovers.push_back((target.parent_path() / name).string());
    }
    ASSERT_EQ(leftovers.size(), std::size(targets));

    const std::string headless = "'" TAVO_BINARY_DIR "/tavo-headless' --frames 2 ";
    const ProgramResult next = RunCommand(
        "XDG_DATA_HOME=data " + headless + "--save-state 1:states/s.state --record replays/r.replay", dir.string());
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_NE(next.output.find("Removed 4 file(s) left by a Tavo that was killed: "), std::string::npos)
        << next.output;
    for (const std::string& leftover : leftovers) {
        EXPECT_NE(next.output.find(leftover), std::string::npos) << leftover << "\n" << next.output;
        EXPECT_FALSE(fs::exists(leftover)) << leftover;
    }

    const ProgramResult elsewhere = RunCommand("XDG_DATA_HOME=fresh " + headless, dir.string());
    EXPECT_EQ(elsewhere.status, 0) << elsewhere.output;
    EXPECT_FALSE(fs::exists(dir / "fresh"));
}
