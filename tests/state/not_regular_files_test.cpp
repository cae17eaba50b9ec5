// SPDX-License-Identifier: GPL-3.0-or-later
// A state, a replay, a slot or a slot's picture that is a FIFO nobody writes
// (or a device) is refused at once through the same check images go
// through: nothing waits on it, neither the start nor the window's menu. A
// slot's picture that cannot be written for what is at its name is named in
// the save's message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "state/slot_pictures.h"
#include "tests/support/child_process.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

constexpr int TimeoutSeconds = 30;

ProgramResult RunLimited(const std::string& arguments, const std::string& dir) {
    return RunCommand("XDG_DATA_HOME=data timeout -s KILL " + std::to_string(TimeoutSeconds) +
                          " '" TAVO_BINARY_DIR "/tavo-headless' -verbose 0 " + arguments,
                      dir);
}

}  // namespace

TEST(NotRegularFiles, StatesReplaysAndSlotsAreRefusedAtOnce) {
    const std::string dir = MakeScratchDirectory("not-files");
    const fs::path slots = fs::path(dir) / "data" / "tavo" / "states";
    fs::create_directories(slots);
    for (const fs::path& fifo : {fs::path(dir) / "pipe.state", fs::path(dir) / "pipe.replay", slots / "msx2-1.state",
                                 fs::path(dir) / "Tavo0000.bmp"})
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << fifo;
    struct Case {
        const char* arguments;
        int status;
        std::string message;
    } cases[] = {
        {"--load-state pipe.state", 1, "Cannot load the state pipe.state: not a regular file\n"},
        {"--load-state /dev/zero", 1, "Cannot load the state /dev/zero: not a regular file\n"},
        {"--replay pipe.replay", 1, "Cannot play the replay pipe.replay: not a regular file\n"},
        {"--frames 20 --menu '5:ls 1'", 0, "Cannot load the state data/tavo/states/msx2-1.state: not a regular file\n"},
        // The first screenshot name is looked for at the start: a FIFO there takes it.
        {"--frames 20 --menu '5:s\nb' -verbose 1", 0, "Screenshot saved: Tavo0001.bmp"},
    };
    for (const Case& c : cases) {
        const ProgramResult r = RunLimited(c.arguments, dir);
        EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << "\n" << r.output;
    }
    fs::remove_all(dir);
}

// The menu reads every slot's picture when it opens: a FIFO at a picture's
// name leaves that slot without one instead of freezing the window.
TEST(NotRegularFiles, ASlotPictureThatIsAFifoIsSkipped) {
    const std::string dir = MakeScratchDirectory("picture-fifo");
    const std::string state = dir + "/game-1.state";
    std::ofstream(state) << "a state";
    ASSERT_EQ(mkfifo(SlotPictureFile(state).c_str(), 0600), 0);
    const ProgramResult r = RunWithin(TimeoutSeconds * 1000, [&] {
        const SlotSummary s = ReadSlotSummary(state);
        return s.saved && s.picture.empty() ? 0 : 1;
    });
    EXPECT_EQ(r.status, 0) << r.output;
    fs::remove_all(dir);
}

// The state is saved all the same; what is at the picture's name stays.
TEST(NotRegularFiles, ASlotPictureThatCannotBeWrittenIsNamedInTheSavesMessage) {
    const std::string dir = MakeScratchDirectory("picture-refused");
    const fs::path slots = fs::path(dir) / "data" / "tavo" / "states", picture = slots / "msx2-1.thumb";
    std::ofstream(fs::path(dir) / "own.txt") << "the user's own file\n";
    struct Case {
        const char* what;
        void (*plant)(const fs::path& picture);
        fs::file_type type;
        const char* problem;
    } cases[] = {
        {"link", [](const fs::path& p) { fs::create_symlink("../../../own.txt", p); }, fs::file_type::symlink,
         "it is a symbolic link"},
        {"fifo", [](const fs::path& p) { mkfifo(p.c_str(), 0600); }, fs::file_type::fifo, "it is not a regular file"},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, fs::file_type::directory,
         "it is not a regular file"},
    };
    for (const Case& c : cases) {
        fs::remove_all(slots);
        fs::create_directories(slots);
        c.plant(picture);
        const ProgramResult r = RunLimited("--frames 20 --menu '5:ss 1'", dir);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.output;
        const std::string message =
            std::string("State saved to data/tavo/states/msx2-1.state (its picture not: ") + c.problem + ")\n";
        EXPECT_NE(r.output.find(message), std::string::npos) << c.what << "\n" << r.output;
        EXPECT_TRUE(fs::is_regular_file(slots / "msx2-1.state")) << c.what;
        EXPECT_EQ(fs::symlink_status(picture).type(), c.type) << c.what;
    }
    std::string own;
    std::getline(std::ifstream(fs::path(dir) / "own.txt"), own);
    EXPECT_EQ(own, "the user's own file");
    fs::remove_all(dir);
}
