// SPDX-License-Identifier: GPL-3.0-or-later
// The symbol table of the program being debugged, loaded from the files its
// assembler or compiler wrote. The format of a file is found from its content,
// whatever its name:
// - EQU lists: "name EQU 04016H" (pasmo, also with --public or --alocal),
//   "name: equ 4016h" or "name: EQU $4016" (sjasm, tniASM), and sjasmplus's
//   symbol and export files ("name: EQU 0x00004016");
// - SDCC's NoICE file (.noi: "DEF name 0x4016"), its linker's map (.map) and
//   its debug file (.cdb, where the C source lines come from);
// - z88dk's map ("name = $4016 ; addr, public, , module, section, file:line");
// - the listings of sdasz80 (.lst, and .rst with the linker's addresses):
//   the source lines that have code, for breakpoints on assembly lines; the
//   source is named by the listing's own name without its extension
//   (game.rst for game.s or game.asm).
// SDCC's debug names are read as the assembler spells the C names: the
// global or file-local G$main$0$0 and Fgame$draw$0$0 are _main and _draw.
// A value past FFFFh (SDCC's and z88dk's banked addresses) is an address in
// the bank given by its upper bits.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "debug/disassembler.h"
#include "debug/expression.h"

namespace debugger {

enum class SymbolKind : uint8_t {
    Address,   // a label, or a value the file does not tell apart from one
    Section,   // the start of a linker's area (SDCC's s__CODE)
    Constant,  // a value the file says is no address (z88dk's const)
};

struct Symbol {
    std::string name;
    uint16_t address = 0;
    int bank = -1;   // -1: any bank
    SymbolKind kind = SymbolKind::Address;
    std::string file;   // where it was defined, when the file says
    int line = 0;
};

// A line of C source and the address its code starts at (from SDCC's files).
struct SourceLine {
    std::string file;
    int line = 0;
    uint16_t address = 0;
    int bank = -1;
};

enum class SymbolFormat : uint8_t { EquList, SdccNoi, SdccMap, SdccCdb, Z88dkMap, SdasListing };

// What loading one file found.
struct SymbolFileReport {
    SymbolFormat format = SymbolFormat::EquList;
    int symbols = 0;       // symbols added (repeats of known ones not counted)
    int sourceLines = 0;   // source lines added
    // Lines that were skipped, with their numbers ("line 7: ..."); at most
    // MaxProblems are kept, and skipped counts them all.
    std::vector<std::string> problems;
    int skipped = 0;
};

const char* FormatName(SymbolFormat format);

class SymbolTable {
public:
    static constexpr size_t MaxFileSize = 64u << 20;
    static constexpr size_t MaxLineLength = 4096;
    static constexpr size_t MaxSymbols = 1u << 20;
    static constexpr size_t MaxProblems = 20;
    static constexpr int DefaultMaxOffset = 256;
    static constexpr int AnyBank = -1;

    // Adds the symbols of a file. False, with a message naming the file, when
    // it cannot be read, is too large, or holds no line of any known format;
    // the table is then unchanged.
    bool Load(const std::string& path, SymbolFileReport& report, std::string& error);
    // The same for text already read; name stands for the file in messages.
    bool LoadText(std::string_view text, const std::string& name, SymbolFileReport& report,
                  std::string& error);

    // The symbol of that exact name (case counts), or null.
    const Symbol* Find(std::string_view name) const;
    // The address as "name" or "name+offset" (offset in decimal, up to
    // maxOffset), after the nearest label at or below it that may be mapped
    // there (in bank, or in any bank); "" when none is near. Section starts
    // and constants name no address. Of several labels at one address the
    // first loaded is taken.
    std::string NameOf(uint16_t address, int bank = AnyBank, int maxOffset = DefaultMaxOffset) const;

    const std::vector<Symbol>& Symbols() const { return symbols_; }
    const std::vector<SourceLine>& SourceLines() const { return sourceLines_; }

    // Used by the file readers: false when the table is full, or the name
    // is known with another value (report notes it).
    bool Add(Symbol symbol, SymbolFileReport& report, int lineNumber);
    void AddSourceLine(SourceLine line, SymbolFileReport& report);

private:
    std::vector<Symbol> symbols_;
    std::unordered_map<std::string, size_t> byName_;
    std::vector<size_t> byAddress_;   // indexes into symbols_, by address, then as loaded
    std::vector<SourceLine> sourceLines_;

    void SortByAddress();
};

// The table as the expressions and the disassembler see symbols: a symbol's
// address by name, and addresses named as NameOf does. The table must
// outlive them.
SymbolResolver ResolverOf(const SymbolTable& table);
AddressNamer NamerOf(const SymbolTable& table, int bank = SymbolTable::AnyBank);

// Notes a skipped line in a report.
void ReportLine(SymbolFileReport& report, int lineNumber, const std::string& why);

}  // namespace debugger
