// SPDX-License-Identifier: GPL-3.0-or-later
// tavo-headless as a test runner, on roms/bcd_score (a BCD score that loses
// its carry after 90): symbols from pasmo's table, memory shown at a frame,
// a condition that ends the run, its time-out, and the JUnit file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "debug/symbols.h"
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
        {"--break add_pionts", 1, "--break add_pionts: 'add_pionts': column 1: unknown symbol 'add_pionts'"},
        {"--break 'HL + 1'", 1, "--break HL \\+ 1: 'HL \\+ 1' reads the machine: an address is a number or a symbol"},
        {"--break 'play if A ==' ", 1, "--break play if A ==: condition 'A ==': column 5: .*"},
        {"--watch 'poke:score'", 1, "--watch poke:score: not KIND:FROM\\[\\.\\.TO\\]\\[ if COND\\] with KIND read, write, in, out or vram"},
        {"--watch 'in:100h'", 1, "--watch in:100h: '100h' is outside 0\\.\\.FFh"},
        {"--watch 'write:score+1..score'", 1, "--watch write:score\\+1\\.\\.score: the range ends before it starts"},
        {"--trace 0:5:t.txt", 1, "--trace 0:5:t.txt: not FROM:COUNT:FILE with a frame from 1 and a count from 1 to 1000000000"},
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

// The bug caught in the act: the breakpoint on the OR A after DAA, when DAA
// has set the carry (past 99), shows the carry that OR A then loses; the
// watchpoint shows the high byte written as 00 where 01 was due, by the
// instruction seven bytes on; the same run twice gives the same lines,
// trace and profile.
TEST(TestRunner, BreakpointsWatchpointsTraceAndProfile) {
    const std::string dir = MakeScratchDirectory("runner");
    const std::string run = "-verbose 0 --frames 330 --press 'when(peek(state) == 1)+2:SPACE:3' "
                            "--break 'add_points+9 if CF' --watch 'write:score+1 if peek(score) < 15h' "
                            "--watch 'in:0A9h if peek(state) == 1' --peek 330:score:2 "
                            "--trace 300:40:trace.txt --profile profile.txt" + Game;
    ProgramResult first = RunHeadless(run, dir);
    const std::string trace = ReadFile(dir + "/trace.txt"), profile = ReadFile(dir + "/profile.txt");
    ProgramResult second = RunHeadless(run, dir);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(first.output, second.output);
    EXPECT_TRUE(trace == ReadFile(dir + "/trace.txt"));
    EXPECT_TRUE(profile == ReadFile(dir + "/profile.txt"));

    const std::regex breakLine("break add_points\\+9 frame [0-9]+ PC=([0-9A-F]{4}) AF=([0-9A-F]{4}) BC=[0-9A-F]{4} "
                               "DE=[0-9A-F]{4} HL=[0-9A-F]{4} IX=[0-9A-F]{4} IY=[0-9A-F]{4} SP=EFFE");
    const std::regex writeLine("watch write:score\\+1 frame [0-9]+ PC=([0-9A-F]{4}) at=C001 value=([0-9A-F]{2})");
    const std::regex inLine("watch in:0A9h frame [0-9]+ PC=[0-9A-F]{4} at=A9 value=[0-9A-F]{2}");
    int breaks = 0, writes = 0, reads = 0;
    unsigned breakPc = 0;
    std::smatch match;
    for (const std::string& line : SplitLines(first.output)) {
        if (std::regex_match(line, match, breakLine)) {
            ++breaks;
            breakPc = std::stoul(match[1], nullptr, 16);
            const unsigned af = std::stoul(match[2], nullptr, 16);
            EXPECT_LT(af >> 8, 0x15u) << line;   // past 99 (90 + 15 = 105, 95 + 15 = 110, ...)
            EXPECT_EQ(af & 0x01, 1u) << line;    // with its carry
        } else if (std::regex_match(line, match, writeLine)) {
            ++writes;
            if (breakPc) EXPECT_EQ(std::stoul(match[1], nullptr, 16), breakPc + 7) << line;
            EXPECT_EQ(match[2], "00") << line;   // the carry lost
        } else if (std::regex_match(line, inLine)) {
            ++reads;
        }
    }
    EXPECT_GE(breaks, 1) << first.output;
    EXPECT_GE(writes, 1) << first.output;
    EXPECT_GE(reads, 1) << first.output;
    EXPECT_NE(first.output.find("peek 330 score:"), std::string::npos) << first.output;

    const std::vector<std::string> lines = SplitLines(trace);
    ASSERT_EQ(lines.size(), 40u) << trace;
    const std::regex traceLine("3[0-9]{2} [0-9A-F]{4} .{16} ([0-9A-F]{2} )+ *[A-Z].* AF=[0-9A-F]{4} BC=[0-9A-F]{4} "
                               "DE=[0-9A-F]{4} HL=[0-9A-F]{4} IX=[0-9A-F]{4} IY=[0-9A-F]{4} SP=[0-9A-F]{4}");
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, traceLine)) << line;
    EXPECT_EQ(lines[0].substr(0, 4), "300 ");
    EXPECT_EQ(profile.rfind("# cycles by symbol: ", 0), 0u) << profile;
    EXPECT_NE(profile.find(" cycles in 330 frames\n"), std::string::npos) << profile;
    EXPECT_NE(profile.find(" add_points\n"), std::string::npos) << profile;
    std::filesystem::remove_all(dir);
}

// The lines of a symbol file that were passed over are named, and the run
// goes on with the rest.
TEST(TestRunner, SymbolLinesPassedOverAreNamed) {
    const std::string dir = MakeScratchDirectory("runner");
    std::ofstream(dir + "/game.sym") << "score EQU 0C000H\nthis is no symbol\nstate EQU 0C002H\n";
    ProgramResult r = RunHeadless("-verbose 0 --frames 200 --symbols game.sym --peek 200:state '" TAVO_TEST_ROM_DIR
                                  "/bcd_score.rom'", dir);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("--symbols: game.sym: 1 line passed over (line 2: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("peek 200 state: "), std::string::npos) << r.output;
    std::filesystem::remove_all(dir);
}

// A breakpoint tied to a MegaROM bank fires only while that bank is mapped
// at its address. The ASCII 8 KB cartridge here (64 KB with its header at
// the start: a MegaROM) calls 6000h once a frame with bank 2 there and once
// with bank 3, A holding the bank's number.
TEST(TestRunner, BankedBreakpointsFireInTheirBank) {
    const std::string dir = MakeScratchDirectory("runner");
    std::string image(0x10000, '\xFF');
    const uint8_t bank0[] = {
        'A', 'B', 0x10, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0xF3, 0x31, 0x00, 0xF0,   // DI; LD SP,0F000h
        0xFB, 0x76,               // loop: EI; HALT
        0x3E, 0x02, 0x32, 0x00, 0x68, 0xCD, 0x00, 0x60,   // LD A,2; LD (6800h),A; CALL 6000h
        0x3E, 0x03, 0x32, 0x00, 0x68, 0xCD, 0x00, 0x60,   // LD A,3; LD (6800h),A; CALL 6000h
        0x18, 0xEC,               // JR loop
    };
    image.replace(0, sizeof bank0, reinterpret_cast<const char*>(bank0), sizeof bank0);
    image[0x4000] = '\xC9';   // bank 2: RET
    image[0x6000] = '\xC9';   // bank 3: RET
    std::ofstream(dir + "/banks.rom", std::ios::binary) << image;
    ProgramResult r = RunHeadless("-verbose 0 -rom 4 --frames 300 --break 6000h@3 --break 6000h banks.rom", dir);
    ASSERT_EQ(r.status, 0) << r.output;
    int tied = 0, untied = 0;
    std::smatch match;
    for (const std::string& line : SplitLines(r.output)) {
        if (std::regex_match(line, match, std::regex("break 6000h@3 frame [0-9]+ PC=6000 AF=([0-9A-F]{2}).*"))) {
            ++tied;
            EXPECT_EQ(match[1], "03") << line;
        } else if (std::regex_match(line, std::regex("break 6000h frame [0-9]+ PC=6000 .*"))) {
            ++untied;
        }
    }
    EXPECT_GT(tied, 10);
    EXPECT_EQ(untied, 2 * tied);
    std::filesystem::remove_all(dir);
}

// A C cartridge built by sdcc --debug: a breakpoint on a C line of its
// debug file stops where that line's code starts, and the global it writes
// is watched by its C name. Once a frame, count() adds the frame count
// (frames++) to the total (total += frames). Its start in assembly, from
// its listing: the LD SP on line 15 runs once, at 4011h.
TEST(TestRunner, CLineBreakpointsOnAnSdccCartridge) {
    const std::string dir = MakeScratchDirectory("runner");
    const std::string rom = TAVO_TEST_ROM_DIR "/c_counter";
    ProgramResult r = RunHeadless("-verbose 0 --frames 300 --symbols '" + rom + ".cdb' --break c_counter.c:18 "
                                  "--watch 'write:_total' --symbols '" + rom + "_crt0.lst' --break "
                                  "c_counter_crt0.s:15 '" + rom + ".rom'", dir);
    ASSERT_EQ(r.status, 0) << r.output;
    debugger::SymbolTable symbols;
    debugger::SymbolFileReport report;
    std::string error;
    ASSERT_TRUE(symbols.Load(rom + ".cdb", report, error)) << error;
    uint16_t line18 = 0;
    for (const debugger::SourceLine& line : symbols.SourceLines())
        if (line.line == 18) line18 = line.address;
    ASSERT_NE(line18, 0);
    const std::regex breakLine("break c_counter.c:18 frame [0-9]+ PC=([0-9A-F]{4}) .*");
    const std::regex writeLine("watch write:_total frame [0-9]+ PC=[0-9A-F]{4} at=C001 value=([0-9A-F]{2})");
    std::vector<unsigned> counts, totals;
    int starts = 0;
    std::smatch match;
    for (const std::string& line : SplitLines(r.output)) {
        if (std::regex_match(line, std::regex("break c_counter_crt0.s:15 frame [0-9]+ PC=4011 .*"))) {
            ++starts;
        } else if (std::regex_match(line, match, breakLine)) {
            EXPECT_EQ(std::stoul(match[1], nullptr, 16), line18) << line;
            counts.push_back(unsigned(counts.size() + 1));
        } else if (std::regex_match(line, match, writeLine)) {
            totals.push_back(std::stoul(match[1], nullptr, 16));
        }
    }
    EXPECT_EQ(starts, 1) << r.output;
    ASSERT_GT(counts.size(), 100u) << r.output;
    // The low byte of the total after the n-th count is n(n+1)/2; the first
    // write is main's total = 0.
    ASSERT_GE(totals.size(), counts.size());
    EXPECT_EQ(totals[0], 0u);
    for (size_t n = 1; n < counts.size(); ++n) EXPECT_EQ(totals[n], (n * (n + 1) / 2) & 0xFF) << n;
    std::filesystem::remove_all(dir);
}
