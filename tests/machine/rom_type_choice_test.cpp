// SPDX-License-Identifier: GPL-3.0-or-later
// How a MegaROM's type is chosen when no -rom gives it: the user's
// romtypes.txt first, then the scan of the image; -rom is never second-guessed.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "machine/cartridge.h"
#include "machine/cartridge_image.h"
#include "machine/machine.h"
#include "machine/rom_type_list.h"
#include "tests/machine/machine_fixture.h"
#include "tests/support/child_process.h"

namespace {

using namespace machine_test;

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A 128 KB image whose code switches ASCII/16kB banks through 6000h and 77FFh.
std::vector<uint8_t> Ascii16Image() {
    std::vector<uint8_t> image = CartridgeImage(16);
    const uint8_t code[] = {0x32, 0x00, 0x60, 0x32, 0xFF, 0x77};
    std::copy(std::begin(code), std::end(code), image.begin() + 0x200);
    return image;
}

const std::string Zeros40(40, '0');

// The address space may grow by at most this many bytes from now on.
void LimitMemoryGrowth(size_t bytes) {
    std::ifstream status("/proc/self/status");
    std::string word;
    size_t kilobytes = 0;
    while (status >> word && word != "VmSize:") {}
    status >> kilobytes;
    const rlimit limit = {rlim_t(kilobytes * 1024 + bytes), rlim_t(kilobytes * 1024 + bytes)};
    setrlimit(RLIMIT_AS, &limit);
}

}  // namespace

TEST(RomTypeList, FindsTheFirstEntryAndReportsDamagedLines) {
    ScratchDir dir;
    const std::string sha = "0123456789abcdef0123456789ABCDEF01234567";
    const std::string user = dir.File("user.txt"), beside = dir.File("beside.txt");
    WriteText(user,
              "# my games\n"
              "\n" +
                  Zeros40 + " 4 some other game\n" +
                  sha.substr(0, 39) + " 5 one digit short\n" +
                  Zeros40 + " 6 reserved type\n" +
                  Zeros40 + "\n" +
                  sha + " 5 Game (1988)\r\n" +
                  sha + " 2 a second entry for it\n");
    WriteText(beside, sha + " 3\nnot an entry at all\n");
    ::testing::internal::CaptureStdout();
    const std::string mixedCase = "0123456789ABCDEF0123456789abcdef01234567";
    const auto found = LookUpRomType({dir.File("missing.txt"), user, beside}, mixedCase);
    const std::string report = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->type, 5);
    EXPECT_EQ(found->file, user);
    EXPECT_EQ(found->line, 7);
    const std::string tail = ": not \"SHA-1 type [comment]\" with a type from 0 to 5: line ignored\n";
    EXPECT_EQ(report, user + ":4" + tail + user + ":5" + tail + user + ":6" + tail + beside + ":2" + tail);

    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(LookUpRomType({beside}, Zeros40).has_value());
    ::testing::internal::GetCapturedStdout();
}

// A FIFO nobody writes and a link to an endless device are refused at once,
// each with one message; a line of 64 MB is reported without being kept (the
// lookup runs with 16 MB of room), and the entry after it still counts.
TEST(RomTypeList, ListsThatAreNotFilesAndOverlongLinesAreSkipped) {
    ScratchDir dir;
    const std::string sha = "0123456789abcdef0123456789abcdef01234567";
    const std::string fifo = dir.File("fifo.txt"), zero = dir.File("zero.txt"), list = dir.File("long.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", zero);
    WriteText(list, std::string(64 << 20, 'x') + "\n" + sha + " 4\n");
    const ProgramResult r = RunWithin(20000, [&] {
        LimitMemoryGrowth(16 << 20);
        const auto found = LookUpRomType({fifo, zero, list}, sha);
        return found && found->file == list && found->line == 2 ? 0 : 1;
    });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, fifo + ": not a regular file: list ignored\n" + zero + ": not a regular file: list ignored\n" +
                            list + ":1: longer than 500 characters: line ignored\n");
}

TEST(RomTypeList, TheUsersOwnListComesBeforeTheOneBesideTheProgram) {
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    const std::string config = savedConfig ? savedConfig : "", home = savedHome ? savedHome : "";
    setenv("XDG_CONFIG_HOME", "/conf", 1);
    EXPECT_EQ(RomTypeListPaths("/opt/tavo/"),
              (std::vector<std::string>{"/conf/tavo/romtypes.txt", "/opt/tavo/romtypes.txt"}));
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(RomTypeListPaths(""), (std::vector<std::string>{"/home/u/.config/tavo/romtypes.txt"}));
    if (savedConfig) setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    if (savedHome) setenv("HOME", home.c_str(), 1);
}

TEST(RomTypeChoice, OptionThenListThenScan) {
    ScratchDir dir;
    setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1);   // no list of the user's own
    const std::vector<uint8_t> image = Ascii16Image();
    const std::string sha = Sha1Hex(image.data(), image.size());
    struct Case {
        const char* what;
        bool chosen;                 // a -rom option gave the type
        std::string list;            // romtypes.txt beside the program
        int type;                    // the type in use afterwards
        std::string log;             // after "16 blocks..."
    } cases[] = {
        {"scan", false, "", MegaRomAscii16k,
         "ASCII/16kB MegaROM\n  MegaROM type: ASCII/16kB (detected; -rom 5 to force)\n"
         "    writes to 6000h x1, 77FFh x1; ASCII/16kB 3, ASCII/8kB 1, KONAMI4/8kB 1\n"},
        {"romtypes.txt wins over the scan", false, "# list\n" + sha + " 4 my game\n", MegaRomAscii8k,
         "ASCII/8kB MegaROM\n  MegaROM type: ASCII/8kB (from romtypes.txt)\n    " + dir.File("romtypes.txt") +
             " line 2\n"},
        {"a damaged line is skipped", false, "bad line\n", MegaRomAscii16k,
         "ASCII/16kB MegaROM\n  MegaROM type: ASCII/16kB (detected; -rom 5 to force)\n"
         "    writes to 6000h x1, 77FFh x1; ASCII/16kB 3, ASCII/8kB 1, KONAMI4/8kB 1\n"},
        {"-rom is never second-guessed", true, sha + " 4\n", MegaRomKonami5, "KONAMI5/8kB MegaROM\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(dir.File("romtypes.txt"), c.list);
        WriteFile(dir.File("game.rom"), image);
        MachineUnderTest t(8, 1);
        t.m.ProgramDirectory = dir.path.string() + "/";
        t.m.options.romTypeA = MegaRomKonami5;
        t.m.options.romTypeChosen[0] = c.chosen;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(LoadCartridge(t.m, dir.File("game.rom").c_str(), 0), CartridgeLoad::Loaded);
        const std::string log = ::testing::internal::GetCapturedStdout();
        const bool damaged = c.list == "bad line\n";
        const std::string report =
            dir.File("romtypes.txt") + ":1: not \"SHA-1 type [comment]\" with a type from 0 to 5: line ignored\n";
        EXPECT_EQ(log, "Found " + dir.File("game.rom") + ":\n" + (damaged ? report : "") +
                           "  Cartridge A: Loading...16 blocks..." + c.log);
        EXPECT_EQ(t.m.options.romTypeA, c.type);
    }
}
