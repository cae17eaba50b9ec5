// SPDX-License-Identifier: GPL-3.0-or-later
// The readers of the symbol file formats, line by line, and the choice of
// format from a file's lines. Internal to the symbol table.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "debug/symbols.h"

namespace debugger {

// What a reader remembers from line to line (the radix of SDCC's map), and
// the source a listing stands for.
struct ReaderState {
    int radix = 16;
    std::string source;
};

// The source a listing file stands for: its name without folder or extension.
std::string ListingSource(const std::string& path);

// The format most of the lines belong to, or nothing when no line does.
std::optional<SymbolFormat> DetectFormat(const std::vector<std::string_view>& lines);

// Adds what one line of a file of that format holds; notes a line it skips
// in the report. False when the table is full.
bool ReadLine(SymbolFormat format, std::string_view line, int number, ReaderState& state,
              SymbolTable& table, SymbolFileReport& report);

}  // namespace debugger
