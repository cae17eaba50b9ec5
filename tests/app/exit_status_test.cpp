// SPDX-License-Identifier: GPL-3.0-or-later
// A run tells automation honestly whether its work was done: a changed disk
// that could not be written back and a frame limit not reached end with
// their own exit statuses, and a reader of the output that goes away ends
// the run cleanly instead of killing it half way through a write-back.
// The program under test is tavo-headless with roms/disk_writer, which writes
// sector 1 of drive A (512 bytes of 57h) and then loops.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/entry.h"
#include "tests/machine/machine_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/run_program.h"
#include "tests/support/trap_caller.h"

namespace fs = std::filesystem;
using machine_test::Gunzip;
using machine_test::GzipBytes;

namespace {

constexpr int DiskSize = 737280, Sector = 512;
constexpr int GuardMs = 30000;   // only a hang takes this long
constexpr uid_t Nobody = 65534;

std::vector<uint8_t> BlankDisk() {
    return std::vector<uint8_t>(DiskSize, 0xE5);
}

std::vector<uint8_t> WrittenDisk() {
    std::vector<uint8_t> disk = BlankDisk();
    std::fill(disk.begin() + Sector, disk.begin() + 2 * Sector, 0x57);
    return disk;
}

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    return names;
}

// In a child: tavo-headless with the disk writer and these arguments, in
// dir, TMPDIR tmp, both output streams to out.
[[noreturn]] void ExecWriter(const fs::path& dir, const fs::path& tmp, int out,
                             std::vector<std::string> arguments) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("TMPDIR", tmp.c_str(), 1);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    const int none = open("/dev/null", O_RDONLY);
    dup2(none, STDIN_FILENO);
    arguments.insert(arguments.begin(), TAVO_BINARY_DIR "/tavo-headless");
    arguments.push_back(TAVO_TEST_ROM_DIR "/disk_writer.rom");
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

int StatusOf(pid_t pid) {
    int status = 0;
    for (int waited = 0; waited < GuardMs; waited += 10) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// The expanded copy of the image in tmp holds the written sector.
bool WriteSeenIn(const fs::path& tmp) {
    for (const auto& entry : fs::directory_iterator(tmp)) {
        const std::vector<uint8_t> bytes = ReadWholeFile(entry.path());
        if (bytes.size() == size_t(DiskSize) && bytes[Sector] == 0x57 && bytes[2 * Sector - 1] == 0x57) return true;
    }
    return false;
}

class HonestEnd : public testing::Test {
protected:
    void SetUp() override {
        if (!TrapCallerAvailable()) GTEST_SKIP() << "no C-BIOS ROMs or test cartridges";
        fs::create_directories(tmp);
        fs::create_directories(images);
        WriteWholeFile(image.string(), GzipBytes(BlankDisk(), (dir.path / "scratch.gz").string()));
        packed = ReadWholeFile(image.string());
    }
    // The writer running until it is stopped, its output into a pipe; the
    // end the test reads from.
    int StartOnPipe(pid_t& pid) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return -1;
        pid = fork();
        if (pid == 0) {
            close(pipeFds[0]);
            ExecWriter(dir.path, tmp, pipeFds[1], {"--frames", "100000000", "-diska", image.string()});
        }
        close(pipeFds[1]);
        return pipeFds[0];
    }
    void ExpectUnchangedAndClean() {
        EXPECT_EQ(ReadWholeFile(image.string()), packed);
        EXPECT_TRUE(fs::is_empty(tmp)) << "an expanded image was left behind";
        EXPECT_EQ(Names(images), std::vector<std::string>{"disk.dsk.gz"});
    }

    machine_test::ScratchDir dir;
    fs::path tmp = dir.path / "tmp", images = dir.path / "images", image = images / "disk.dsk.gz";
    std::vector<uint8_t> packed;
};

}  // namespace

// Nobody reads the output from the start: the first message ends the run
// through the shutdown, which cleans up; the frames asked for were not run.
TEST_F(HonestEnd, OutputNobodyReadsEndsTheRunCleanly) {
    pid_t pid = -1;
    const int output = StartOnPipe(pid);
    ASSERT_GE(output, 0);
    close(output);
    EXPECT_EQ(StatusOf(pid), int(ExitInterrupted));
    ExpectUnchangedAndClean();
}

// The reader goes away after the program wrote the disk; then the user stops
// the run. Every message of the shutdown fails, and the changed disk is
// written back all the same.
TEST_F(HonestEnd, AWriteBackFinishesAfterTheReaderLeft) {
    pid_t pid = -1;
    const int output = StartOnPipe(pid);
    ASSERT_GE(output, 0);
    fcntl(output, F_SETFL, O_NONBLOCK);
    char drain[4096];
    for (int waited = 0; waited < GuardMs && !WriteSeenIn(tmp); waited += 10) {
        while (read(output, drain, sizeof drain) > 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(WriteSeenIn(tmp));
    close(output);
    kill(pid, SIGTERM);
    EXPECT_EQ(StatusOf(pid), int(ExitInterrupted));
    std::vector<uint8_t> content;
    ASSERT_TRUE(Gunzip(image.string(), content));
    EXPECT_TRUE(content == WrittenDisk());
    EXPECT_TRUE(fs::is_empty(tmp));
    EXPECT_EQ(Names(images), std::vector<std::string>{"disk.dsk.gz"});
}

// The changed disk cannot be written back: the run says where it is kept and
// ends with its own status; the image keeps its old content.
TEST_F(HonestEnd, AFailedWriteBackEndsWithItsOwnStatus) {
    struct Case {
        const char* what;
        // Runs in a child as root before the program starts; empty, or why
        // this host cannot make the case.
        std::function<std::string()> prepare;
        bool asNobody;
        const char* reason;
    } cases[] = {
        {"full file system",
         [&]() -> std::string {
             if (unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + std::strerror(errno);
             if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                 mount("tavo-full", images.c_str(), "tmpfs", 0, "size=256k") != 0)
                 return std::string("no tmpfs: ") + std::strerror(errno);
             WriteWholeFile(image.string(), packed);
             // Fill what is left, so that nothing more fits.
             const int filler = open((images / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
             const std::vector<char> block(4096, 0);
             while (write(filler, block.data(), block.size()) > 0) {
             }
             close(filler);
             return {};
         },
         false, "No space left on device"},
        {"directory the user may not write",
         [&]() -> std::string {
             for (const fs::path& p : {dir.path, tmp}) fs::permissions(p, fs::perms::all);
             fs::permissions(images, fs::perms(0555));
             fs::permissions(image, fs::perms(0666));
             return geteuid() == 0 ? std::string() : "needs root to run as another user";
         },
         true, "Permission denied"},
    };
    for (const Case& c : cases) {
        WriteWholeFile(image.string(), packed);
        const fs::path log = dir.path / "log.txt", after = dir.path / "after.dsk.gz";
        const pid_t pid = fork();
        if (pid == 0) {
            const std::string skip = c.prepare();
            if (!skip.empty()) {
                WriteWholeFile(log.string(), std::vector<uint8_t>(skip.begin(), skip.end()));
                _exit(77);
            }
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const pid_t program = fork();
            if (program == 0) {
                if (c.asNobody && (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0))
                    _exit(125);
                ExecWriter(dir.path, tmp, out, {"--frames", "250", "-diska", image.string()});
            }
            const int status = StatusOf(program);
            fs::copy_file(image, after, fs::copy_options::overwrite_existing);
            _exit(status);
        }
        const int status = StatusOf(pid);
        const std::vector<uint8_t> logged = ReadWholeFile(log.string());
        const std::string output(logged.begin(), logged.end());
        if (status == 77) {
            std::printf("%s: skipped, %s\n", c.what, output.c_str());
            continue;
        }
        EXPECT_EQ(status, int(ExitNotWrittenBack)) << c.what << "\n" << output;
        EXPECT_NE(output.find("disk written"), std::string::npos) << output;
        const std::string failed = "FAILED\nCannot write back " + image.string() + ": " + c.reason + "\n";
        EXPECT_NE(output.find(failed), std::string::npos) << c.what << "\n" << output;
        EXPECT_EQ(ReadWholeFile(after.string()), packed) << c.what;
        const std::string keptAt = "is kept uncompressed in ";
        const size_t at = output.find(keptAt);
        ASSERT_NE(at, std::string::npos) << output;
        const std::string kept = output.substr(at + keptAt.size(), output.find('\n', at) - at - keptAt.size());
        EXPECT_TRUE(ReadWholeFile(kept) == WrittenDisk()) << c.what << ": " << kept;
        fs::remove(kept);
        fs::permissions(images, fs::perms::all);
    }
}
