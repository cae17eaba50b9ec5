// SPDX-License-Identifier: GPL-3.0-or-later
// Symbol files of every format the debugger reads, as the tools write them
// (tests/data/debug), and what it makes of broken ones.
#include "debug/symbols.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

using debugger::SourceLine;
using debugger::Symbol;
using debugger::SymbolFileReport;
using debugger::SymbolFormat;
using debugger::SymbolKind;
using debugger::SymbolTable;

namespace {

std::string Sample(const std::string& name) {
    return std::string(TAVO_TEST_DATA) + "/debug/" + name;
}

void LoadSample(SymbolTable& table, const std::string& name, SymbolFileReport& report) {
    std::string error;
    ASSERT_TRUE(table.Load(Sample(name), report, error)) << error;
    EXPECT_TRUE(report.problems.empty()) << name << ": " << report.problems.front();
}

struct Expected {
    const char* name;
    int address;   // -1: not in the table
};

// Each file's format, and symbols it holds or must not hold.
TEST(SymbolFiles, ReadsTheFileOfEachTool) {
    struct Case {
        const char* file;
        SymbolFormat format;
        int symbols;
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {"pasmo.sym", SymbolFormat::EquList, 7,
         {{"start", 0x4010}, {"print", 0x4013}, {"_next", 0x4016}, {"CHPUT", 0x00A2}, {"score", 0xC000},
          {"00000000", -1}}},
        {"pasmo_alocal.sym", SymbolFormat::EquList, 6, {{"count", 0x401F}, {"_next", -1}}},
        {"pasmo_public.sym", SymbolFormat::EquList, 2, {{"message", 0x401C}, {"print", 0x4013}, {"start", -1}}},
        {"sdcc_game.noi", SymbolFormat::SdccNoi, 14,
         {{"_main", 0x4018}, {"_score", 0xC000}, {"_add_points", 0x4010}, {"_lives", 0xC001},
          {"s__CODE", 0x4010}, {"l__CODE", -1}, {"G$main$0$0", -1}, {"A$sdcc_game$59", -1}}},
        {"sdcc_game.map", SymbolFormat::SdccMap, 14,
         {{"_main", 0x4018}, {"_score", 0xC000}, {"_add_points", 0x4010}, {"s__DATA", 0xC000},
          {"l__DATA", -1}, {".__.ABS.", -1}}},
        {"sdcc_game.cdb", SymbolFormat::SdccCdb, 5,
         {{"_main", 0x4018}, {"_score", 0xC000}, {"_add_points", 0x4010}, {"_lives", 0xC001}}},
        {"sjasmplus.sym", SymbolFormat::EquList, 8,
         {{"start", 0x4010}, {"print.next", 0x4016}, {"vdp.Cls.loop", 0x4022}, {"CHPUT", 0x00A2}}},
        {"sjasmplus.exp", SymbolFormat::EquList, 2, {{"print", 0x4013}, {"message", 0x401C}}},
        {"sjasm.sym", SymbolFormat::EquList, 5, {{"CHPUT", 0x00A2}, {"score", 0xC000}, {"message", 0x401C}}},
        {"tniasm.sym", SymbolFormat::EquList, 6,
         {{"CHPUT", 0x00A2}, {"start", 0x4010}, {"print.next", 0x4016}, {"WRTPSG", 0x0093}}},
        {"z88dk.map", SymbolFormat::Z88dkMap, 6,
         {{"_main", 0x4018}, {"_score", 0xC000}, {"CHPUT", 0x00A2}, {"_level_data", 0x8000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SymbolTable table;
        SymbolFileReport report;
        LoadSample(table, c.file, report);
        EXPECT_EQ(report.format, c.format);
        EXPECT_EQ(report.symbols, c.symbols);
        EXPECT_EQ(table.Symbols().size(), static_cast<size_t>(c.symbols));
        for (const Expected& e : c.expected) {
            const Symbol* s = table.Find(e.name);
            if (e.address < 0) {
                EXPECT_EQ(s, nullptr) << e.name;
            } else {
                ASSERT_NE(s, nullptr) << e.name;
                EXPECT_EQ(s->address, e.address) << e.name;
            }
        }
    }
}

// What the files say beyond name and value: banks, constants, where a
// symbol was defined, the C source lines.
TEST(SymbolFiles, KeepsBanksKindsAndSourceLines) {
    SymbolTable z88dk;
    SymbolFileReport report;
    LoadSample(z88dk, "z88dk.map", report);
    EXPECT_EQ(z88dk.Find("_level_data")->bank, 5);
    EXPECT_EQ(z88dk.Find("_main")->bank, -1);
    EXPECT_EQ(z88dk.Find("CHPUT")->kind, SymbolKind::Constant);
    EXPECT_EQ(z88dk.Find("_main")->kind, SymbolKind::Address);
    EXPECT_EQ(z88dk.Find("_main")->file, "sdcc_game.c");
    EXPECT_EQ(z88dk.Find("_main")->line, 10);

    for (const char* file : {"sdcc_game.noi", "sdcc_game.map", "sdcc_game.cdb"}) {
        SCOPED_TRACE(file);
        SymbolTable sdcc;
        LoadSample(sdcc, file, report);
        EXPECT_EQ(report.sourceLines, 9);
        if (std::string(file) != "sdcc_game.cdb") {
            ASSERT_NE(sdcc.Find("s__CODE"), nullptr);
            EXPECT_EQ(sdcc.Find("s__CODE")->kind, SymbolKind::Section);
        }
        bool found = false;
        for (const SourceLine& l : sdcc.SourceLines())
            if (l.file == "sdcc_game.c" && l.line == 12) found = l.address == 0x4018;
        EXPECT_TRUE(found) << "line 12 of sdcc_game.c at 4018h";
    }
}

// The format comes from the lines, whatever the file is called.
TEST(SymbolFiles, FindsTheFormatFromTheContent) {
    const std::pair<const char*, SymbolFormat> cases[] = {
        {"start EQU 04010H\n", SymbolFormat::EquList},
        {"DEF _main 0x4018\nLOAD game.ihx\n", SymbolFormat::SdccNoi},
        {"_main = $4018 ; addr, public, , m, code, a.c:1\n", SymbolFormat::Z88dkMap},
        {"M:game\nL:G$main$0$0:4018\n", SymbolFormat::SdccCdb},
        {"ASxxxx Linker V03.00\n     00004018  _main    game\n", SymbolFormat::SdccMap},
    };
    for (const auto& [text, format] : cases) {
        SymbolTable table;
        SymbolFileReport report;
        std::string error;
        ASSERT_TRUE(table.LoadText(text, "game.map", report, error)) << text << error;
        EXPECT_EQ(report.format, format) << text;
        ASSERT_NE(table.Find("_main") ? table.Find("_main") : table.Find("start"), nullptr) << text;
    }
}

TEST(SymbolFiles, NamesAddresses) {
    SymbolTable table;
    SymbolFileReport report;
    LoadSample(table, "sdcc_game.noi", report);
    LoadSample(table, "z88dk.map", report);
    const std::tuple<int, int, int, const char*> cases[] = {
        // address, bank, maximum offset, name
        {0x4018, SymbolTable::AnyBank, 256, "_main"},
        {0x401A, SymbolTable::AnyBank, 256, "_main+2"},
        {0x4010, SymbolTable::AnyBank, 256, "_add_points"},   // not s__CODE, a section start
        {0x4018 + 256, SymbolTable::AnyBank, 256, "_main+256"},
        {0x4018 + 257, SymbolTable::AnyBank, 256, ""},
        {0x401A, SymbolTable::AnyBank, 1, ""},
        {0x3FFF, SymbolTable::AnyBank, 256, ""},
        {0x00A2, SymbolTable::AnyBank, 16, ""},   // CHPUT is a constant
        {0xC001, SymbolTable::AnyBank, 256, "_lives"},
        {0x8001, 5, 256, "_level_data+1"},
        {0x8001, 6, 256, ""},
        {0x8001, SymbolTable::AnyBank, 256, "_level_data+1"},
        {0xC000, 6, 256, "_score"},   // in no bank: shown in any
    };
    for (const auto& [address, bank, offset, name] : cases)
        EXPECT_EQ(table.NameOf(static_cast<uint16_t>(address), bank, offset), name) << std::hex << address;
}

// The table plugged into expressions and the disassembler.
TEST(SymbolFiles, ServeExpressionsAndTheDisassembler) {
    SymbolTable table;
    SymbolFileReport report;
    LoadSample(table, "sdcc_game.noi", report);
    std::string error;
    std::optional<debugger::Expression> e =
        debugger::Expression::Parse("_score + 1 == 0C001h && _main == 4018h", debugger::ResolverOf(table), error);
    ASSERT_TRUE(e) << error;
    struct NoMachine : debugger::ExpressionContext {
        uint16_t Register(debugger::RegisterId) const override { return 0; }
        uint8_t Peek(uint16_t) const override { return 0; }
        uint8_t VramPeek(uint32_t) const override { return 0; }
    };
    EXPECT_EQ(e->Evaluate(NoMachine()), 1);
    EXPECT_FALSE(debugger::Expression::Parse("_scroe", debugger::ResolverOf(table), error));
    const std::pair<std::vector<uint8_t>, const char*> code[] = {
        {{0xCD, 0x1A, 0x40}, "CALL _main+2"},
        {{0x21, 0x00, 0xC0}, "LD HL,_score"},
        {{0x21, 0x10, 0xC0}, "LD HL,0C010h"},   // an immediate word is named exactly or not at all
        {{0x01, 0x10, 0x00}, "LD BC,0010h"},    // s__CABS at 0 names nothing
    };
    for (const auto& [bytes, text] : code)
        EXPECT_EQ(debugger::Disassemble(bytes, 0x4000, debugger::NamerOf(table)).text, text);
}

// Several files at once: a repeated symbol counts once, a symbol given
// another value keeps its first and the line is reported.
TEST(SymbolFiles, LoadsSeveralFiles) {
    SymbolTable table;
    SymbolFileReport report;
    LoadSample(table, "pasmo.sym", report);
    LoadSample(table, "pasmo_public.sym", report);
    EXPECT_EQ(report.symbols, 0);
    LoadSample(table, "sjasmplus.sym", report);
    EXPECT_EQ(report.symbols, 3);
    std::string error;
    ASSERT_TRUE(table.LoadText("\nstart EQU 5000h\n", "other.sym", report, error));
    EXPECT_EQ(table.Find("start")->address, 0x4010);
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0], "line 2: 'start' is known with another value; the first is kept");
}

TEST(SymbolFiles, RefusesFilesOfNoKnownFormat) {
    const std::string nothing = ": no line of a known symbol file (EQU lists of pasmo, sjasm, sjasmplus and tniASM; "
                                "SDCC's .noi, .map and .cdb; z88dk's .map; sdasz80's .lst and .rst)";
    const std::pair<std::string, std::string> cases[] = {
        {"", nothing},
        {"hello world\nthis is no symbol file\n", nothing},
        {std::string("\x7F" "ELF\0\0\1\2", 8), nothing},
    };
    for (const auto& [text, message] : cases) {
        SymbolTable table;
        SymbolFileReport report;
        std::string error;
        EXPECT_FALSE(table.LoadText(text, "x.sym", report, error));
        EXPECT_EQ(error, "x.sym" + message);
        EXPECT_TRUE(table.Symbols().empty());
    }
    SymbolTable table;
    SymbolFileReport report;
    std::string error;
    EXPECT_FALSE(table.Load(Sample("no such file.sym"), report, error));
    EXPECT_EQ(error, Sample("no such file.sym") + ": cannot be read (No such file or directory)");
}

// Broken lines are passed over with their numbers; the good ones still count.
TEST(SymbolFiles, ReportsBrokenLines) {
    const std::string text = "start EQU 4010h\n"
                             "print EQU\n"
                             "; a comment\n"
                             "loop EQU 12G\n" +
                             std::string(5000, 'x') + " EQU 1\n"
                             "big EQU 12345h\n"
                             "score: equ 0C000h ; a comment\n"
                             "name EQU 1 2\n";
    SymbolTable table;
    SymbolFileReport report;
    std::string error;
    ASSERT_TRUE(table.LoadText(text, "x.sym", report, error)) << error;
    EXPECT_EQ(report.symbols, 3);
    const std::vector<std::string> problems = {
        "line 2: not of the form 'name EQU value'",
        "line 4: not of the form 'name EQU value'",
        "line 5: longer than 4096 characters",
        "line 8: not of the form 'name EQU value'",
    };
    EXPECT_EQ(report.problems, problems);
    EXPECT_EQ(table.Find("big")->kind, SymbolKind::Constant);
    EXPECT_EQ(table.Find("score")->address, 0xC000);

    std::string many;
    for (int i = 0; i < 100; ++i) many += "DEF broken\n";
    many += "DEF _main 0x4018\nDEF _x 0x4019\n";
    ASSERT_TRUE(table.LoadText(many, "x.noi", report, error));
    EXPECT_EQ(report.skipped, 100);
    EXPECT_EQ(report.problems.size(), SymbolTable::MaxProblems);
    EXPECT_EQ(report.problems.back(), "line 20: not of the form 'DEF name value'");
}

// Lines cut from every format at random places and shuffled together: the
// table only grows by what the reports count.
TEST(SymbolFiles, SurvivesMixedUpFiles) {
    const std::vector<std::string> pieces = {
        "start EQU 04010H", "DEF _main 0x4018", "L:C$a.c$12$1_0$4:4018", "L:G$x$0$0:ZZ",
        "     00004018  _main  game", "_m = $14001A ; addr, public, , m, s, f.c:99999999999",
        "C$$$", "DEF G$ 0x1", "=", ";", "$", "L:", "x: EQU 0x1FFFFFFFF", "\t", "\r", "EQU EQU EQU",
        "F$$ = $1", "Hexadecimal", "Octal", "    777777  oct"};
    std::mt19937 random(1234);
    SymbolTable table;
    size_t added = 0;
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int i = 0; i < 20; ++i) {
            const std::string& p = pieces[random() % pieces.size()];
            text += p.substr(0, random() % (p.size() + 1));
            text += random() % 3 ? "\n" : " ";
        }
        SymbolFileReport report;
        std::string error;
        if (table.LoadText(text, "mixed", report, error)) added += static_cast<size_t>(report.symbols);
        ASSERT_EQ(table.Symbols().size(), added);
    }
}

}  // namespace
