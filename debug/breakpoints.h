// SPDX-License-Identifier: GPL-3.0-or-later
// Breakpoints and watchpoints as the user writes them:
//   WHERE[@BANK][ if COND]              a breakpoint
//   KIND:FROM[..TO][ if COND]           a watchpoint; KIND read, write, in, out, vram
// WHERE, FROM and TO are expressions (an address, a symbol, symbol+4); WHERE
// may also be a source line, FILE:LINE, of the source lines the debug files
// give (SDCC's C lines, sdasz80's listings): the first line from LINE on that
// has code; FILE by its path as the debug file names it or by its file name. COND is a
// condition that must hold as well. A breakpoint on a symbol of a
// MegaROM bank (a banked address in the symbol file) fires only while that
// bank is mapped at its address; @BANK ties any breakpoint to a bank.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "debug/expression.h"
#include "debug/symbols.h"

namespace debugger {

struct Breakpoint {
    std::string where;   // WHERE[@BANK] as the user wrote it, for the lines it prints
    uint16_t address = 0;
    int bank = SymbolTable::AnyBank;
    std::optional<Expression> condition;
};

enum class WatchKind : uint8_t { Read, Write, In, Out, Vram };

struct Watchpoint {
    std::string spec;   // KIND:FROM[..TO] as the user wrote it
    WatchKind kind = WatchKind::Write;
    uint32_t from = 0, to = 0;   // inclusive
    std::optional<Expression> condition;
};

// Each false with a message that names the text (and the column of a bad
// expression).
// The file name of a path, its folders left out.
std::string FileNameOf(const std::string& path);

bool ParseBreakpoint(const std::string& text, const SymbolTable& symbols, Breakpoint& out, std::string& error);
bool ParseWatchpoint(const std::string& text, const SymbolTable& symbols, Watchpoint& out, std::string& error);

// The highest address of each kind: memory and VRAM as the machine has
// them at most, ports by their low byte.
uint32_t HighestAddress(WatchKind kind);
const char* WatchKindName(WatchKind kind);

}  // namespace debugger
