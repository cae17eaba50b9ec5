// SPDX-License-Identifier: GPL-3.0-or-later
// tavo-headless as a test runner, on roms/bcd_score (a BCD score that loses
// its carry after 90): symbols from pasmo's table, memory shown at a frame,
// a condition that ends the run, its time-out, and the JUnit file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/support/run_program.h"

namespace {

const std::string Game = " --symbols '" TAVO_TEST_ROM_DIR "/bcd_score.sym' '" TAVO_TEST_ROM_DIR "/bcd_score.rom'";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(TestRunner, PeeksConditionsAndTheirStatuses) {
    const std::string dir = MakeScratchDirectory("runner");
    struct Case {
        const char* arguments;
        int status;
        const char* line;   // a regular expression one line must match
    } cases[] = {
        {"--frames 500 --peek 500:score:2 --peek 500:state --peek 500:vram:0:2", 0,
         "peek 500 score: [0-9][05] [0-9]{2}"},
        {"--frames 500 --peek 500:state", 0, "peek 500 state: 01"},
        {"--until 'peek(state) == 1' --timeout-frames 2000", 0,
         "until peek\\(state\\) == 1 held in frame [0-9]+ PC=[0-9A-F]{4}"},
        // SPACE when the game waits for it; the score never passes 99 (the
        // carry is lost); pressed at a fixed frame during the intro, SPACE
        // comes too early and the game never starts.
        {"--press 'when(peek(state) == 1)+5:SPACE:3' --until 'peek(state) == 2 && peek(score + 1) != 0' "
         "--timeout-frames 600", 4,
         "until peek\\(state\\) == 2 && peek\\(score \\+ 1\\) != 0 did not hold in 600 frames"},
        {"--press 'when(peek(state) == 1)+5:SPACE:3' --until 'peek(state) == 2 && peek(score) == 0x90' "
         "--timeout-frames 600", 0, "until peek\\(state\\) == 2 && peek\\(score\\) == 0x90 held in frame [0-9]+ PC=[0-9A-F]{4}"},
        {"--press 150:SPACE:3 --until 'peek(state) == 2' --timeout-frames 600", 4,
         "until peek\\(state\\) == 2 did not hold in 600 frames"},
        {"--press 'when(peek(stat) == 1):SPACE:3'", 1, "--press 'peek\\(stat\\) == 1': column 6: unknown symbol 'stat'"},
        {"--until 'peek(scroe) == 1'", 1, "--until 'peek\\(scroe\\) == 1': column 6: unknown symbol 'scroe'"},
        {"--peek 0:score", 1, "--peek 0:score: not FRAME:WHERE\\[:LENGTH\\] with a frame from 1"},
        {"--timeout-frames 10", 1, "--timeout-frames and --junit go with --until"},
    };
    for (const Case& c : cases) {
        ProgramResult r = RunHeadless(std::string("-verbose 0 ") + c.arguments + Game, dir);
        EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.output;
        bool found = false;
        for (const std::string& line : SplitLines(r.output)) found |= std::regex_match(line, std::regex(c.line));
        EXPECT_TRUE(found) << c.arguments << "\n" << r.output;
    }
    std::filesystem::remove_all(dir);
}

// The same run twice gives the same lines; its JUnit file is well-formed
// and holds the failure.
TEST(TestRunner, RunsRepeatAndWriteTheirJunitFile) {
    const std::string dir = MakeScratchDirectory("runner");
    const std::string run = "-verbose 0 -debugdevice - --peek 300:score:2 --press 'when(peek(state) == 1)+5:SPACE:3' "
                            "--until 'peek(state) == 2 && peek(score + 1)' --timeout-frames 500 --junit result.xml" + Game;
    ProgramResult first = RunHeadless(run, dir), second = RunHeadless(run, dir);
    EXPECT_EQ(first.status, 4) << first.output;
    EXPECT_EQ(first.output, second.output);
    EXPECT_NE(first.output.find("90h emutime:"), std::string::npos) << first.output;
    const std::string xml = ReadFile(dir + "/result.xml");
    EXPECT_NE(xml.find("<failure message=\"did not hold by frame 500 (--timeout-frames)\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("name=\"until peek(state) == 2 &amp;&amp; peek(score + 1)\""), std::string::npos) << xml;
    if (access("/usr/bin/xmllint", X_OK) == 0) {
        ProgramResult lint = RunCommand("xmllint --noout result.xml", dir);
        EXPECT_EQ(lint.status, 0) << lint.output;
    }
    std::filesystem::remove_all(dir);
}

// Pictures of given frames: the same pixels give the same bytes, whatever
// was drawn before them in the run; another frame of another picture differs.
TEST(TestRunner, FrameShotsDependOnTheirPixelsAlone) {
    const std::string dir = MakeScratchDirectory("runner");
    const std::string snake =
        std::string(" '") + TAVO_TEST_DATA + "/msx/msxlib-examples/games/examples/02snake/snake.rom'";
    // The same frame, reached with every frame drawn before it, and without.
    ProgramResult drawn = RunHeadless("-verbose 0 -msx1 --frames 700 --screenshot-at 700:a.bmp --screenshot-at "
                                      "700:a.png --screenshot-at 100:b.bmp" + snake, dir);
    ProgramResult alone = RunHeadless("-verbose 0 -msx1 --frames 700 --screenshot-at 700:c.bmp --screenshot-at "
                                      "700:c.png" + snake, dir);
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    ASSERT_EQ(alone.status, 0) << alone.output;
    EXPECT_TRUE(ReadFile(dir + "/a.bmp") == ReadFile(dir + "/c.bmp"));
    EXPECT_TRUE(ReadFile(dir + "/a.png") == ReadFile(dir + "/c.png"));
    EXPECT_FALSE(ReadFile(dir + "/a.bmp") == ReadFile(dir + "/b.bmp")) << "the title and the game differ";
    EXPECT_EQ(ReadFile(dir + "/a.png").substr(1, 3), "PNG");
    EXPECT_EQ(ReadFile(dir + "/a.bmp").substr(0, 2), "BM");
    std::filesystem::remove_all(dir);
}
