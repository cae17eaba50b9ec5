// SPDX-License-Identifier: GPL-3.0-or-later
#include "debug/symbols.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "debug/symbol_formats.h"

namespace debugger {
namespace {

// Splits at '\n' and drops a '\r' before it. "a\r\nb\n" gives "a" and "b": a final newline adds no
// empty line, and empty text gives none.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool MayBeShownAt(const Symbol& s, int bank) {
    // Only labels name addresses; a symbol of bank -1 fits any bank, and AnyBank accepts symbols
    // of every bank.
    return s.kind == SymbolKind::Address && (bank == SymbolTable::AnyBank || s.bank < 0 || s.bank == bank);
}

}  // namespace

const char* FormatName(SymbolFormat format) {
    switch (format) {
    case SymbolFormat::EquList: return "EQU list";
    case SymbolFormat::SdccNoi: return "SDCC NoICE file";
    case SymbolFormat::SdccMap: return "SDCC linker map";
    case SymbolFormat::SdccCdb: return "SDCC debug file";
    case SymbolFormat::Z88dkMap: return "z88dk map";
    case SymbolFormat::SdasListing: return "sdasz80 listing";
    }
    return "";
}

void ReportLine(SymbolFileReport& report, int lineNumber, const std::string& why) {
    // Only the first MaxProblems messages are kept, but skipped counts every skipped line.
    if (report.problems.size() < SymbolTable::MaxProblems)
        report.problems.push_back("line " + std::to_string(lineNumber) + ": " + why);
    ++report.skipped;
}

bool SymbolTable::Load(const std::string& path, SymbolFileReport& report, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    std::string text;
    char buffer[65536];
    // read fails on the last, partial chunk, so gcount is checked to keep its bytes.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(in.gcount()));
        // The size is checked after each chunk, so reading stops soon after the limit without
        // taking in the rest of the file.
        if (text.size() > MaxFileSize) {
            error = path + ": larger than " + std::to_string(MaxFileSize >> 20) + " MB, no symbol file";
            return false;
        }
    }
    // bad tells a read error apart from the end of the file.
    if (in.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    return LoadText(text, path, report, error);
}

bool SymbolTable::LoadText(std::string_view text, const std::string& name, SymbolFileReport& report,
                           std::string& error) {
    // The report describes this file alone, while the table keeps the symbols of the files loaded
    // before.
    report = {};
    std::vector<std::string_view> lines = SplitLines(text);
    std::optional<SymbolFormat> format = DetectFormat(lines);
    if (!format) {
        error = name +
                ": no line of a known symbol file (EQU lists of pasmo, sjasm, sjasmplus and tniASM; SDCC's .noi, "
                ".map and .cdb; z88dk's .map; sdasz80's .lst and .rst)";
        return false;
    }
    report.format = *format;
    ReaderState state;
    state.source = ListingSource(name);
    for (size_t i = 0; i < lines.size(); ++i) {
        int number = static_cast<int>(i + 1);
        // Lines that are too long are reported and not parsed.
        if (lines[i].size() > MaxLineLength) {
            ReportLine(report, number, "longer than " + std::to_string(MaxLineLength) + " characters");
            continue;
        }
        // A false from ReadLine means the table is full; the remaining lines are neither read nor
        // reported.
        if (!ReadLine(*format, lines[i], number, state, *this, report)) break;
    }
    // byAddress_ is rebuilt after each file and covers the symbols of every file loaded.
    SortByAddress();
    return true;
}

bool SymbolTable::Add(Symbol symbol, SymbolFileReport& report, int lineNumber) {
    // For a known name the first symbol is kept. A repeat with the same address and bank is
    // silent, another value is reported, and reading goes on in both cases.
    auto known = byName_.find(symbol.name);
    if (known != byName_.end()) {
        const Symbol& old = symbols_[known->second];
        if (old.address != symbol.address || old.bank != symbol.bank)
            ReportLine(report, lineNumber, "'" + symbol.name + "' is known with another value; the first is kept");
        return true;
    }
    if (symbols_.size() >= MaxSymbols) {
        ReportLine(report, lineNumber, "more than " + std::to_string(MaxSymbols) + " symbols; the rest is left out");
        return false;
    }
    // The index stored is that of the element pushed next.
    byName_.emplace(symbol.name, symbols_.size());
    symbols_.push_back(std::move(symbol));
    ++report.symbols;
    return true;
}

void SymbolTable::AddSourceLine(SourceLine line, SymbolFileReport& report) {
    // Source lines past MaxSymbols are dropped without a report.
    if (sourceLines_.size() >= MaxSymbols) return;
    sourceLines_.push_back(std::move(line));
    ++report.sourceLines;
}

const Symbol* SymbolTable::Find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : &symbols_[it->second];
}

void SymbolTable::SortByAddress() {
    byAddress_.resize(symbols_.size());
    for (size_t i = 0; i < byAddress_.size(); ++i) byAddress_[i] = i;
    // Stable, so symbols at one address stay in load order, which lets NameOf take the first
    // loaded.
    std::stable_sort(byAddress_.begin(), byAddress_.end(),
                     [&](size_t a, size_t b) { return symbols_[a].address < symbols_[b].address; });
}

std::string SymbolTable::NameOf(uint16_t address, int bank, int maxOffset) const {
    auto at = [&](size_t i) -> const Symbol& { return symbols_[byAddress_[i]]; };
    // end is the first position whose address is above address, so end - 1 holds the nearest
    // symbol at or below it.
    size_t end = static_cast<size_t>(
        std::upper_bound(byAddress_.begin(), byAddress_.end(), address,
                         [&](uint16_t a, size_t i) { return a < symbols_[i].address; }) -
        byAddress_.begin());
    // Walks down through groups of symbols at equal addresses. With a label A at 4000h and a
    // section B at 4010h, NameOf(4012h) passes over B and gives "A+18".
    while (end > 0) {
        uint16_t here = at(end - 1).address;
        int offset = address - here;
        // Groups further away than maxOffset stop the search, and "" is returned.
        if (offset > maxOffset) break;
        size_t start = end;
        while (start > 0 && at(start - 1).address == here) --start;
        for (size_t i = start; i < end; ++i) {
            if (!MayBeShownAt(at(i), bank)) continue;
            return offset == 0 ? at(i).name : at(i).name + "+" + std::to_string(offset);
        }
        end = start;
    }
    return {};
}

SymbolResolver ResolverOf(const SymbolTable& table) {
    return [&table](std::string_view name) -> std::optional<int32_t> {
        const Symbol* s = table.Find(name);
        if (!s) return std::nullopt;
        // The resolver gives the 16-bit address alone, without the bank.
        return s->address;
    };
}

AddressNamer NamerOf(const SymbolTable& table, int bank) {
    return [&table, bank](uint16_t address, Naming naming) {
        // Exact naming allows no offset, so only an address with a label of its own is named.
        return table.NameOf(address, bank, naming == Naming::Exact ? 0 : SymbolTable::DefaultMaxOffset);
    };
}

}  // namespace debugger
