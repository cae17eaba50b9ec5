// SPDX-License-Identifier: GPL-3.0-or-later
// Where breakpoints land: addresses, symbols, banks and C source lines (from
// SDCC's debug file), and the mistakes refused with their reason.
#include "debug/breakpoints.h"

#include <gtest/gtest.h>

namespace {

debugger::SymbolTable SdccSymbols() {
    debugger::SymbolTable table;
    debugger::SymbolFileReport report;
    std::string error;
    EXPECT_TRUE(table.Load(TAVO_TEST_DATA "/debug/sdcc_game.cdb", report, error)) << error;
    return table;
}

}  // namespace

TEST(Breakpoints, LandOnAddressesSymbolsAndSourceLines) {
    const debugger::SymbolTable symbols = SdccSymbols();
    struct Case {
        const char* text;
        uint16_t address;
        int bank;
        bool conditional;
    } cases[] = {
        {"4018h", 0x4018, -1, false},
        {"_main", 0x4018, -1, false},
        {"_main+5 if A == 3", 0x401D, -1, true},
        {"0A000h@5", 0xA000, 5, false},
        {"sdcc_game.c:7", 0x4011, -1, false},           // score += points;
        {"sdcc_game.c:6", 0x4011, -1, false},           // "{" has no code: the next line that has
        {"src/game/sdcc_game.c:13 if B", 0x401D, -1, true},   // matched by the file name
        {"sdcc_game.c:14@2", 0x4023, 2, false},
    };
    for (const Case& c : cases) {
        debugger::Breakpoint b;
        std::string error;
        ASSERT_TRUE(debugger::ParseBreakpoint(c.text, symbols, b, error)) << c.text << ": " << error;
        EXPECT_EQ(b.address, c.address) << c.text;
        EXPECT_EQ(b.bank, c.bank) << c.text;
        EXPECT_EQ(b.condition.has_value(), c.conditional) << c.text;
        EXPECT_EQ(b.where, std::string(c.text).substr(0, std::string(c.text).find(" if "))) << c.text;
    }
}

// The assembly lines of an sdasz80 listing (the C cartridge's start, built
// with -l): a line of code, a line without code (the next one is taken), and
// the source by its own name or by the listing's.
TEST(Breakpoints, LandOnAssemblyLinesOfAListing) {
    debugger::SymbolTable symbols;
    debugger::SymbolFileReport report;
    std::string error;
    ASSERT_TRUE(symbols.Load(TAVO_TEST_ROM_DIR "/c_counter_crt0.lst", report, error)) << error;
    EXPECT_EQ(report.format, debugger::SymbolFormat::SdasListing);
    EXPECT_EQ(report.skipped, 0);
    const std::pair<const char*, uint16_t> cases[] = {
        {"c_counter_crt0.s:14", 0x4010},   // init: di
        {"c_counter_crt0.s:15", 0x4011},   // ld sp, #0xF000
        {"c_counter_crt0.s:13", 0x4010},   // .org: no code, the next line
        {"c_counter_crt0.asm:16", 0x4014}, // jp _main
        {"c_counter_crt0.s:9", 0x4000},    // .db "AB"
    };
    for (const auto& [text, address] : cases) {
        debugger::Breakpoint b;
        ASSERT_TRUE(debugger::ParseBreakpoint(text, symbols, b, error)) << text << ": " << error;
        EXPECT_EQ(b.address, address) << text;
    }
}

TEST(Breakpoints, RefuseWhatLandsNowhere) {
    const debugger::SymbolTable symbols = SdccSymbols();
    const std::pair<const char*, const char*> cases[] = {
        {"sdcc_game.c:40", "--break sdcc_game.c:40: no code from line 40 of sdcc_game.c in the symbol files"},
        {"other.c:7", "--break other.c:7: no code from line 7 of other.c in the symbol files"},
        {"_mian", "--break _mian: '_mian': column 1: unknown symbol '_mian'"},
        {"10000h", "--break 10000h: '10000h' is outside 0..FFFFh"},
        {"_main@x", "--break _main@x: the bank after @ is a number"},
        {"@5", "--break @5: no address"},
    };
    for (const auto& [text, message] : cases) {
        debugger::Breakpoint b;
        std::string error;
        EXPECT_FALSE(debugger::ParseBreakpoint(text, symbols, b, error)) << text;
        EXPECT_EQ(error, message) << text;
    }
}
