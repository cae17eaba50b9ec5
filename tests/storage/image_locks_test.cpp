// SPDX-License-Identifier: GPL-3.0-or-later
// Two programs on one image: the first has it for writing; a second Tavo
// gets it write-protected and says so, so that neither loses the other's
// changes. Once the first is done, the image is writable again.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/machine/machine_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/run_program.h"
#include "tests/support/trap_caller.h"

namespace {

constexpr int TimeoutMs = 20000;
constexpr int DiskSize = 737280;

}  // namespace

TEST(ImageLocks, ASecondTavoGetsAnImageInUseWriteProtected) {
    if (!TrapCallerAvailable()) GTEST_SKIP() << "no C-BIOS ROMs or test cartridges";
    struct Case {
        const char* option;
        const char* file;
        const char* kind;
    } cases[] = {{"-diska", "held.dsk", "image"}, {"-diska", "held.dsk.gz", "image"}, {"-tape", "held.cas", "tape"}};
    machine_test::ScratchDir dir;
    const std::string writer = " '" TAVO_TEST_ROM_DIR "/disk_writer.rom'";
    for (const Case& c : cases) {
        const std::string name = dir.File(c.file);
        const std::vector<uint8_t> blank(DiskSize, 0xE5);
        const bool packed = std::string(c.file).ends_with(".gz");
        machine_test::WriteFile(name, packed ? machine_test::GzipBytes(blank, dir.File("z")) : blank);
        const std::vector<uint8_t> before = ReadWholeFile(name);

        // The first one waits at its prompt, holding the image.
        Child first = StartChild(dir.path.string(), dir.path.string(), dir.File("first.txt"), [&] {
            execl(TAVO_BINARY_DIR "/tavo-headless", "tavo-headless", "--start-key", "none", c.option, name.c_str(),
                  static_cast<char*>(nullptr));
            return 127;
        });
        KillAtExit guard{first};
        ASSERT_TRUE(WaitForOutput(first, "any other key to start", TimeoutMs)) << OutputOf(first);
        const std::string run = "timeout -s KILL 60 '" TAVO_BINARY_DIR "/tavo-headless' --frames 250 " +
                                std::string(c.option) + " " + name + writer;
        const ProgramResult second = RunCommand(run, dir.path.string());
        EXPECT_EQ(second.status, 0) << second.output;
        EXPECT_NE(second.output.find(std::string("The ") + c.kind + " " + name +
                                     " is in use by another program: write-protected\n"),
                  std::string::npos)
            << second.output;
        if (std::string(c.kind) == "image") {
            EXPECT_NE(second.output.find("disk write failed"), std::string::npos) << second.output;
            // Both use the default tape, which nobody asked for: not a word about it.
            EXPECT_EQ(second.output.find("MSX.CAS is in use"), std::string::npos) << second.output;
        }
        EXPECT_EQ(ReadWholeFile(name), before) << c.file;

        kill(first.pid, SIGTERM);
        EXPECT_EQ(WaitForExit(first, TimeoutMs), 0);
        const ProgramResult after = RunCommand(run, dir.path.string());
        EXPECT_EQ(after.status, 0) << after.output;
        EXPECT_EQ(after.output.find("in use by another program"), std::string::npos) << after.output;
        if (std::string(c.kind) == "image") {
            EXPECT_NE(after.output.find("disk written"), std::string::npos) << after.output;
            EXPECT_NE(ReadWholeFile(name), before) << c.file;
        }
    }
}
