// SPDX-License-Identifier: GPL-3.0-or-later
// The files Tavo creates for the user (dumps, screenshots, sound log, WAV,
// printer output, CMOS.ROM, states, replays) are never written through a symbolic link that
// someone planted, and never take another user's file over.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/replacement_file.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t Nobody = 65534;

std::string ReadText(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

// A link as another user would plant it in a shared directory.
void PlantLink(const fs::path& target, const fs::path& link) {
    fs::create_symlink(target, link);
    if (geteuid() == 0) {
        ASSERT_EQ(lchown(link.c_str(), Nobody, Nobody), 0);
    }
}

// Runs body in a child, as the user nobody when asked (root may write any
// file); the child's exit status.
template <typename F>
int AsUser(bool nobody, F body) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (nobody && (setgid(Nobody) != 0 || setuid(Nobody) != 0)) _exit(90);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// In a shared, sticky directory every output name is a link to the user's
// own file (one link points nowhere yet): the run writes none of them, says
// so for each, and the file and the links stay as they were.
TEST(OutputFiles, PlantedLinksAreNeverWrittenThrough) {
    if (!fs::exists(fs::path(TAVO_BINARY_DIR) / "msx2.rom")) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    const fs::path dir = MakeScratchDirectory("planted");
    fs::permissions(dir, fs::perms::all | fs::perms::sticky_bit);
    const fs::path profile = dir / "profile";
    std::ofstream(profile) << "the user's own file\n";
    for (const char* name : {"VDP", "out.wav", "snd.log", "print.txt", "shot.bmp", "s.state", "r.replay"})
        PlantLink(profile, dir / name);
    PlantLink(dir / "not-yet-there", dir / "pp");
    fs::copy_file(std::string(TAVO_TEST_ROM_DIR) + "/printer_out.rom", dir / "game.rom");

    // F6 held for three frames, F8 once.
    const ProgramResult r = RunCommand("timeout -s KILL 60 '" TAVO_BINARY_DIR "/tavo-headless' --frames 40 "
                                       "--press 5:40:3 --press 20:42:1 --wav out.wav --screenshot shot.bmp "
                                       "--save-state 30:s.state --record r.replay -logsnd snd.log -printer print.txt game.rom",
                                       dir.string());
    EXPECT_EQ(r.status, 1) << "the --wav and --screenshot files were not written\n" << r.output;
    for (const char* message : {"Cannot write VDP: it is a symbolic link\n", "Cannot write pp: it is a symbolic link\n",
                                "Cannot write out.wav: it is a symbolic link\n", "Cannot write shot.bmp\n",
                                "Logging soundtrack to snd.log...FAILED (it is a symbolic link)\n",
                                "Redirecting printer output to print.txt...FAILED (it is a symbolic link)\n",
                                "Cannot save the state to s.state: it is a symbolic link\n",
                                "Cannot write the replay r.replay: it is a symbolic link\n"})
        EXPECT_EQ(Count(r.output, message), 1u) << message << r.output;
    EXPECT_EQ(ReadText(profile), "the user's own file\n");
    for (const char* name : {"VDP", "pp", "out.wav", "snd.log", "print.txt", "shot.bmp", "s.state", "r.replay"})
        EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
    EXPECT_FALSE(fs::exists(dir / "not-yet-there"));
    EXPECT_TRUE(fs::exists(dir / "Tavo0000.bmp")) << "the screenshot itself has a fresh name";
    fs::remove_all(dir);
}

// A file of another user at an output's name is refused (only root may keep
// its owner); a replaced file keeps its owner, group and mode. Both ways of
// writing an output: whole files and streams.
TEST(OutputFiles, AnotherUsersFileIsLeftAloneAndOwnersAreKept) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of two users";
    struct Case {
        const char* what;
        bool writerIsNobody;
        uid_t owner;
        fs::perms mode;
        bool written;
    } cases[] = {
        {"nobody over root's writable file", true, 0, fs::perms(0666), false},
        {"root over nobody's file", false, Nobody, fs::perms(0640), true},
        {"nobody over its own file", true, Nobody, fs::perms(0604), true},
    };
    const fs::path dir = MakeScratchDirectory("owners");
    fs::permissions(dir, fs::perms::all);   // anybody may create files here
    for (const Case& c : cases) {
        for (bool stream : {false, true}) {
            const fs::path file = dir / "out.txt";
            fs::remove(file);
            std::ofstream(file) << "old";
            ASSERT_EQ(chown(file.c_str(), c.owner, c.owner), 0);
            fs::permissions(file, c.mode);
            const int status = AsUser(c.writerIsNobody, [&] {
                std::string problem;
                bool ok;
                if (stream) {
                    std::FILE* f = OpenOutputStream(file.c_str(), true, problem);
                    ok = f && std::fputs("new", f) >= 0 && std::fclose(f) == 0;
                } else {
                    ok = ReplaceFileContent(file.c_str(), "new", 3, true, &problem);
                }
                const bool refusedRightly = ok || problem == "it belongs to root";
                return ok ? 0 : refusedRightly ? 1 : 2;
            });
            const std::string what = std::string(c.what) + (stream ? " (stream)" : " (whole file)");
            EXPECT_EQ(status, c.written ? 0 : 1) << what;
            EXPECT_EQ(ReadText(file), c.written ? "new" : "old") << what;
            struct stat st;
            ASSERT_EQ(stat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, c.owner) << what;
            EXPECT_EQ(st.st_gid, c.owner) << what;
            EXPECT_EQ(fs::status(file).permissions(), c.mode) << what;
            EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "nothing beside it";
        }
    }
    fs::remove_all(dir);
}

// A file named with a counter never replaces one that took its name while it
// was written: the commit leaves that one alone and says the name is taken.
TEST(OutputFiles, ANewFileReplacesNothingThatAppearedMeanwhile) {
    const fs::path dir = MakeScratchDirectory("newfile");
    const std::string target = (dir / "Tavo0000.png").string();
    ReplacementFile r;
    ASSERT_TRUE(BeginNewFile(r, target.c_str())) << r.problem;
    std::fputs("new", r.file);
    std::ofstream(target) << "theirs";
    EXPECT_FALSE(CommitReplacement(r));
    EXPECT_TRUE(r.nameTaken);
    EXPECT_EQ(ReadText(target), "theirs");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no partial file left";

    const std::string fresh = (dir / "Tavo0001.png").string();
    ASSERT_TRUE(BeginNewFile(r, fresh.c_str())) << r.problem;
    std::fputs("new", r.file);
    EXPECT_TRUE(CommitReplacement(r)) << r.problem;
    EXPECT_EQ(ReadText(fresh), "new");
    EXPECT_FALSE(BeginNewFile(r, fresh.c_str()));
    EXPECT_TRUE(r.nameTaken);
    fs::remove_all(dir);
}

// Under a limit on file sizes (ulimit -f) a write past it fails as one onto a
// full disk does: the run is not killed (status 153, SIGXFSZ), says which file
// it could not write, fails, and leaves no partial file.
TEST(OutputFiles, AFileSizeLimitFailsTheWriteAndLeavesNothing) {
    struct Case {
        const char* option;
        const char* message;
    } cases[] = {
        {"--wav out.wav", "Cannot write out.wav: File too large\n"},
        {"--screenshot shot.bmp", "Cannot write shot.bmp\n"},
        {"--save-state 3:s.state", "Cannot save the state to s.state: File too large\n"},
        {"--record r.replay", "Cannot write the replay r.replay: File too large\n"},
    };
    const fs::path dir = MakeScratchDirectory("file-size-limit");
    for (const Case& c : cases) {
        const ProgramResult r =
            RunCommand(std::string("ulimit -f 1 && '" TAVO_BINARY_DIR "/tavo-headless' -verbose 0 --frames 5 ") +
                           c.option,
                       dir.string());
        EXPECT_EQ(r.status, 1) << c.option << "\n" << r.output;
        EXPECT_EQ(Count(r.output, c.message), 1u) << c.option << "\n" << r.output;
        EXPECT_TRUE(fs::is_empty(dir)) << c.option << ": a partial file is left";
    }
    fs::remove_all(dir);
}

// A name of 249 bytes is legal: the new content written beside it first
// takes a shortened name, and every output gets its own name in the end.
TEST(OutputFiles, TheLongestNamesAreWritten) {
    const fs::path dir = MakeScratchDirectory("long-names");
    const std::string stem(243, 'n');
    const ProgramResult r = RunHeadless("-verbose 0 --frames 5 --save-state 3:" + stem + ".state --record " + stem +
                                            ".reply --wav " + stem + ".w.wav --screenshot " + stem + ".b.bmp",
                                        dir.string());
    EXPECT_EQ(r.status, 0) << r.output;
    for (const std::string& name : {stem + ".state", stem + ".reply", stem + ".w.wav", stem + ".b.bmp"})
        EXPECT_TRUE(fs::is_regular_file(dir / name) && fs::file_size(dir / name) > 0) << name << "\n" << r.output;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4) << r.output;
    fs::remove_all(dir);
}
