// SPDX-License-Identifier: GPL-3.0-or-later
#include "debug/symbol_formats.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

#include "debug/numbers.h"

namespace debugger {
namespace {

// AddNamed rejects names longer than this, and empty ones.
constexpr size_t MaxNameLength = 255;
// Enough lines to tell the formats apart without reading a huge file twice.
constexpr size_t DetectionLines = 2000;

// The cast keeps chars with the high bit set from reaching isspace as negative values, which the C
// library does not accept.
bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The words of a line, split at white space, at most N (the last one takes
// the rest of the line); returns how many.
template <size_t N>
size_t Words(std::string_view line, std::array<std::string_view, N>& words) {
    // The array needs N of at least 1. Example: Words<3>("  a b  c d ") gives "a", "b", "c d" and
    // returns 3.
    size_t count = 0;
    line = Trim(line);
    while (!line.empty() && count < N) {
        // For the last slot, end starts at the line's size, so that word takes the whole trimmed
        // rest of the line.
        size_t end = count + 1 == N ? line.size() : 0;
        while (end < line.size() && !IsSpace(line[end])) ++end;
        words[count++] = line.substr(0, end);
        line = Trim(line.substr(end));
    }
    return count;
}

bool IsHexDigits(std::string_view s) {
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    // An empty string is not hex digits.
    return !s.empty();
}

// A symbol's value: past FFFFh, the upper bits are a bank (banked formats)
// or it is no address at all (EQU lists, where it is a plain number).
Symbol SymbolAt(std::string_view name, uint32_t value, bool banked) {
    // Example: 24010h banked gives address 4010h in bank 2. Unbanked, it gives a Constant whose
    // address keeps only the low 16 bits, 4010h.
    Symbol s;
    s.name = name;
    s.address = static_cast<uint16_t>(value);
    if (value > 0xFFFF) {
        if (banked) s.bank = static_cast<int>(value >> 16);
        else s.kind = SymbolKind::Constant;
    }
    return s;
}

// A bad name is reported and the reading goes on (true). Only a full table, seen through Add's
// false, stops the file.
bool AddNamed(Symbol s, int number, SymbolTable& table, SymbolFileReport& report) {
    if (s.name.empty() || s.name.size() > MaxNameLength) {
        ReportLine(report, number, "a symbol name must have 1 to 255 characters");
        return true;
    }
    return table.Add(std::move(s), report, number);
}

// --- EQU lists: "name[:] EQU value [; comment]" ---

bool ParseEqu(std::string_view line, std::string_view& name, std::string_view& value) {
    // Four slots: name, EQU, value and the rest. "start: equ 4016h ; entry" gives "start:", "equ",
    // "4016h", "; entry".
    std::array<std::string_view, 4> w;
    size_t n = Words(line, w);
    if (n < 3 || n > 4 || !SameName(w[1], "EQU")) return false;
    // A fourth word is accepted only as a comment starting with ';'.
    if (n == 4 && w[3].front() != ';') return false;
    name = w[0];
    if (name.ends_with(':')) name.remove_suffix(1);
    value = w[2];
    return true;
}

bool IsEquLine(std::string_view line) {
    std::string_view name, value;
    uint32_t v;
    // Detection also needs the value to parse, so any line with EQU as its second word is not
    // enough.
    return ParseEqu(line, name, value) && ParseNumber(value, v);
}

bool ReadEquLine(std::string_view line, int number, SymbolTable& table, SymbolFileReport& report) {
    std::string_view t = Trim(line);
    // Blank and comment-only lines are skipped without a report.
    if (t.empty() || t.front() == ';') return true;
    std::string_view name, value;
    uint32_t v;
    if (!ParseEqu(line, name, value) || !ParseNumber(value, v)) {
        ReportLine(report, number, "not of the form 'name EQU value'");
        return true;
    }
    // pasmo lists local labels under numbers instead of names.
    if (IsHexDigits(name) && std::isdigit(static_cast<unsigned char>(name.front()))) return true;
    return AddNamed(SymbolAt(name, v, false), number, table, report);
}

// --- SDCC's debug names, in its .noi, .map and .cdb files ---

struct SdccName {
    // Plain: added under its own name; Named: added as name; Line: a source line, not a symbol;
    // Skip: dropped.
    enum Kind { Plain, Named, Line, Skip } kind = Plain;
    std::string name;   // Named: the C name as the assembler spells it
    std::string_view file;
    int line = 0;
};

// A$module$line (assembler lines), C$file$line$... (C lines), G$name$...
// (globals), F<module>$name$... (file-local), XG$ and XF... (function ends),
// L<scope>$name$... (local variables); l__AREA is an area's length.
SdccName DecodeSdccName(std::string_view name) {
    SdccName d;
    // Names starting with l__, and .__.ABS., are Skip. No branch below matches them unless their
    // head is A, C, G, or starts with XG, XF, F or L.
    if (name.starts_with("l__") || name == ".__.ABS.") d.kind = SdccName::Skip;
    size_t dollar = name.find('$');
    // Without a '$' after the first character, the name is kept as it is.
    if (dollar == std::string_view::npos || dollar == 0) return d;
    std::string_view head = name.substr(0, dollar), rest = name.substr(dollar + 1);
    // second is the text between the first and the second '$', or the whole rest when there is no
    // second one.
    std::string_view second = rest.substr(0, rest.find('$'));
    if (head == "A" || head.starts_with("XG") || head.starts_with("XF") || head.front() == 'L') {
        d.kind = SdccName::Skip;
    } else if (head == "C") {
        // min keeps the start in range when rest has no second '$'. Example "C$game.c$42$0$0":
        // second "game.c", after "42$0$0", lineText "42".
        std::string_view after = rest.substr(std::min(rest.size(), second.size() + 1));
        std::string_view lineText = after.substr(0, after.find('$'));
        uint32_t lineNumber;
        // A line number must be decimal and fit in an int, or the record is dropped.
        if (ParseDigits(lineText, 10, lineNumber) && lineNumber <= INT32_MAX) {
            d.kind = SdccName::Line;
            d.file = second;
            d.line = static_cast<int>(lineNumber);
        } else {
            d.kind = SdccName::Skip;
        }
    } else if (head == "G" || head.front() == 'F') {
        d.kind = SdccName::Named;
        d.name = "_" + std::string(second);
    }
    return d;
}

bool AddSdcc(std::string_view name, uint32_t value, int number, SymbolTable& table, SymbolFileReport& report) {
    SdccName d = DecodeSdccName(name);
    // Banked: the upper bits of a value past FFFFh are the bank, also for a source line.
    Symbol s = SymbolAt(name, value, true);
    switch (d.kind) {
    case SdccName::Skip: return true;
    case SdccName::Line:
        table.AddSourceLine({std::string(d.file), d.line, s.address, s.bank}, report);
        return true;
    case SdccName::Named: s.name = d.name; break;
    case SdccName::Plain:
        // SDCC's s__ names mark where a linker area starts.
        if (name.starts_with("s__")) s.kind = SymbolKind::Section;
        break;
    }
    return AddNamed(std::move(s), number, table, report);
}

// --- SDCC .noi: "DEF name 0x4010", "LOAD file.ihx" ---

bool IsNoiLine(std::string_view line) {
    std::array<std::string_view, 3> w;
    uint32_t v;
    return Words(line, w) == 3 && w[0] == "DEF" && ParseNumber(w[2], v);
}

bool ReadNoiLine(std::string_view line, int number, SymbolTable& table, SymbolFileReport& report) {
    std::array<std::string_view, 3> w;
    size_t n = Words(line, w);
    // Blank lines and LOAD lines of one or two words are passed over without a report.
    if (n == 0 || (n >= 1 && n <= 2 && w[0] == "LOAD")) return true;
    uint32_t v;
    if (n != 3 || w[0] != "DEF" || !ParseNumber(w[2], v)) {
        ReportLine(report, number, "not of the form 'DEF name value'");
        return true;
    }
    // w[1] is the debug name, which is decoded by AddSdcc.
    return AddSdcc(w[1], v, number, table, report);
}

// --- SDCC's linker map: "     00004018  _main     game" under its headers ---

bool ParseMapLine(std::string_view line, int radix, std::string_view& name, uint32_t& value) {
    std::array<std::string_view, 3> w;
    size_t n = Words(line, w);
    // Symbol lines of the map are indented; headers starting in the first column are rejected. "
    // 00004018  _main     game" gives "00004018", "_main", "game".
    if (line.empty() || !IsSpace(line.front()) || n < 2 || n > 3) return false;
    // The value must have 4 to 11 digits in the map's current radix.
    if (w[0].size() < 4 || w[0].size() > 11 || !ParseDigits(w[0], radix, value)) return false;
    name = w[1];
    return true;
}

bool IsMapLine(std::string_view line) {
    std::string_view name;
    uint32_t v;
    // Detection counts the linker's banner line, and any line that reads as a hexadecimal symbol
    // line.
    return line.find("ASxxxx Linker") != std::string_view::npos || ParseMapLine(line, 16, name, v);
}

// Lines other than symbols are the map's headers and tables: passed over.
bool ReadMapLine(std::string_view line, int number, ReaderState& state, SymbolTable& table,
                 SymbolFileReport& report) {
    // A line starting with one of these words sets the radix in state, which lasts for the lines
    // after it until another such line.
    for (auto [word, radix] : {std::pair{"Hexadecimal", 16}, {"Decimal", 10}, {"Octal", 8}})
        if (Trim(line).starts_with(word)) state.radix = radix;
    std::string_view name;
    uint32_t v;
    if (!ParseMapLine(line, state.radix, name, v)) return true;
    return AddSdcc(name, v, number, table, report);
}

// --- SDCC .cdb: records "X:..."; L: links a debug name to an address ---

bool IsCdbLine(std::string_view line) {
    // A record is one of the letters M, F, S, T or L, then a colon.
    return line.size() > 2 && line[1] == ':' && std::string_view("MFSTL").find(line[0]) != std::string_view::npos;
}

bool ReadCdbLine(std::string_view line, int number, SymbolTable& table, SymbolFileReport& report) {
    line = Trim(line);
    // Records other than L are passed over silently.
    if (line.empty() || (IsCdbLine(line) && line[0] != 'L')) return true;
    // The address follows the last colon. "L:G$main$0$0:4018" gives the name "G$main$0$0" and
    // 4018h, which is added as "_main".
    size_t colon = line.rfind(':');
    uint32_t v;
    // colon < 3 rejects an L record with an empty name, "L::4018".
    if (!line.starts_with("L:") || colon == std::string_view::npos || colon < 3 || !ParseDigits(line.substr(colon + 1), 16, v)) {
        ReportLine(report, number, "not a debug record");
        return true;
    }
    return AddSdcc(line.substr(2, colon - 2), v, number, table, report);
}

// --- z88dk map: "name = $4016 ; addr, public, , module, section, file:line" ---

bool ParseZ88dk(std::string_view line, std::string_view& name, uint32_t& value, std::string_view& fields) {
    // Only the text before the first ';' has to be "name = $value".
    size_t semicolon = line.find(';');
    std::array<std::string_view, 3> w;
    // The value must start with '$', the form in which ParseNumber reads hex. Words never returns
    // an empty word, so front() has a character.
    if (Words(line.substr(0, semicolon), w) != 3 || w[1] != "=" || w[2].front() != '$') return false;
    if (!ParseNumber(w[2], value)) return false;
    name = w[0];
    // Without a ';' the fields are empty, and Field then finds "const" or a file in none of them.
    fields = semicolon == std::string_view::npos ? std::string_view() : line.substr(semicolon + 1);
    return true;
}

bool IsZ88dkLine(std::string_view line) {
    std::string_view name, fields;
    uint32_t v;
    return ParseZ88dk(line, name, v, fields);
}

// The field after the index-th comma, trimmed.
std::string_view Field(std::string_view fields, int index) {
    // Index 0 is the text before the first comma. In " addr, public, , module, section,
    // game.c:12", field 0 is "addr" and field 5 is "game.c:12". A missing field is empty.
    for (int i = 0; i < index; ++i) {
        size_t comma = fields.find(',');
        if (comma == std::string_view::npos) return {};
        fields = fields.substr(comma + 1);
    }
    return Trim(fields.substr(0, fields.find(',')));
}

bool ReadZ88dkLine(std::string_view line, int number, SymbolTable& table, SymbolFileReport& report) {
    if (Trim(line).empty()) return true;
    std::string_view name, fields;
    uint32_t v;
    if (!ParseZ88dk(line, name, v, fields)) {
        ReportLine(report, number, "not of the form 'name = $value ; ...'");
        return true;
    }
    Symbol s = SymbolAt(name, v, true);
    // The first field "const" marks a value that is no address, so NameOf never shows it.
    if (Field(fields, 0) == "const") s.kind = SymbolKind::Constant;
    std::string_view where = Field(fields, 5);
    // rfind takes the last colon, so a colon inside the file's path stays part of the file.
    size_t colon = where.rfind(':');
    uint32_t lineNumber;
    if (colon != std::string_view::npos && ParseDigits(where.substr(colon + 1), 10, lineNumber) &&
        lineNumber <= INT32_MAX) {
        s.file = where.substr(0, colon);
        s.line = static_cast<int>(lineNumber);
    }
    return AddNamed(std::move(s), number, table, report);
}

// --- sdasz80 listing: "      004010 F3               [ 4]   14 init:   di" ---
// The address, the bytes (two hex digits each, one space apart), the
// cycles in brackets, then the source's line number; lines without code
// show the number alone, far to the right.

struct ListingLine {
    // address is the listing's address, bytes the count of code bytes on the line, line the source
    // line number.
    uint32_t address = 0;
    int bytes = 0;
    uint32_t line = 0;
};

bool IsHex(char c) {
    // Only upper-case hex digits count, as the listing writes them.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// A line of code of a listing; false for any other line.
bool ParseListingLine(std::string_view text, ListingLine& out) {
    size_t i = text.find_first_not_of(' ');
    // A line starting in its first column is no code line; the address is the first word after the
    // indent.
    if (i == std::string_view::npos || i == 0) return false;
    size_t end = i;
    while (end < text.size() && IsHex(text[end])) ++end;
    // The address has 4 to 6 hex digits, followed by a space.
    if (end - i < 4 || end - i > 6 || end >= text.size() || text[end] != ' ' ||
        !ParseDigits(text.substr(i, end - i), 16, out.address))
        return false;
    i = end + 1;
    out.bytes = 0;
    while (i + 2 < text.size() && IsHex(text[i]) && IsHex(text[i + 1]) && text[i + 2] == ' ') {
        ++out.bytes;
        i += 3;
    }
    i = text.find_first_not_of(' ', i);
    // The cycle count in brackets is optional; an opening bracket without its closing one rejects
    // the line.
    if (i != std::string_view::npos && text[i] == '[') {
        const size_t close = text.find(']', i);
        if (close == std::string_view::npos) return false;
        i = text.find_first_not_of(' ', close + 1);
    }
    if (i == std::string_view::npos) return false;
    end = i;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // The line number must be followed by the end of the line, a space or a tab, and fit in an
    // int.
    return end > i && (end == text.size() || text[end] == ' ' || text[end] == '\t') &&
           ParseDigits(text.substr(i, end - i), 10, out.line) && out.line <= INT32_MAX;
}

// A line with the line number alone: 20 spaces or more, then digits.
bool IsNumberedLine(std::string_view text) {
    const size_t i = text.find_first_not_of(' ');
    // With 20 spaces or more before it, a number is taken as a line number alone and not as an
    // address.
    if (i == std::string_view::npos || i < 20) return false;
    size_t end = i;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    return end > i && (end == text.size() || text[end] == ' ' || text[end] == '\t');
}

bool IsListingLine(std::string_view line) {
    ListingLine l;
    // Numbered lines count only toward detection; ReadListingLine adds nothing for them.
    return line.starts_with("ASxxxx Assembler") || ParseListingLine(line, l) || IsNumberedLine(line);
}

bool ReadListingLine(std::string_view line, const ReaderState& state, SymbolTable& table,
                     SymbolFileReport& report) {
    ListingLine l;
    // Lines without code bytes (labels, directives, comments) add no source line.
    if (!ParseListingLine(line, l) || l.bytes == 0) return true;
    // SymbolAt only splits the address: 24010h gives 4010h in bank 2.
    const Symbol at = SymbolAt(state.source, l.address, true);
    table.AddSourceLine({state.source, int(l.line), at.address, at.bank}, report);
    return true;
}

// recognises says whether one line belongs to format; DetectFormat counts the lines it accepts.
struct FormatEntry {
    SymbolFormat format;
    bool (*recognises)(std::string_view line);
};
// In the order that wins a tie.
constexpr FormatEntry Formats[] = {
    {SymbolFormat::EquList, IsEquLine},   {SymbolFormat::SdccNoi, IsNoiLine},
    {SymbolFormat::SdccMap, IsMapLine},   {SymbolFormat::SdccCdb, IsCdbLine},
    {SymbolFormat::Z88dkMap, IsZ88dkLine},  {SymbolFormat::SdasListing, IsListingLine},
};

}  // namespace

std::string ListingSource(const std::string& path) {
    // When there is no '/', find_last_of gives npos and npos + 1 wraps to 0, so the whole path is
    // kept; "build/game.rst" gives "game".
    const std::string name = path.substr(path.find_last_of('/') + 1);
    // Without a '.', rfind gives npos and substr keeps the whole name.
    return name.substr(0, name.rfind('.'));
}

std::optional<SymbolFormat> DetectFormat(const std::vector<std::string_view>& lines) {
    std::optional<SymbolFormat> best;
    size_t bestCount = 0;
    for (const FormatEntry& f : Formats) {
        size_t count = 0;
        // Only the first DetectionLines lines are tried; each accepted line adds 1.
        for (size_t i = 0; i < lines.size() && i < DetectionLines; ++i) count += f.recognises(lines[i]);
        // The comparison is strict, so the earlier entry of Formats wins a tie, and no format is
        // chosen when no line is recognised.
        if (count > bestCount) {
            best = f.format;
            bestCount = count;
        }
    }
    return best;
}

bool ReadLine(SymbolFormat format, std::string_view line, int number, ReaderState& state, SymbolTable& table,
              SymbolFileReport& report) {
    switch (format) {
    case SymbolFormat::EquList: return ReadEquLine(line, number, table, report);
    case SymbolFormat::SdccNoi: return ReadNoiLine(line, number, table, report);
    case SymbolFormat::SdccMap: return ReadMapLine(line, number, state, table, report);
    case SymbolFormat::SdccCdb: return ReadCdbLine(line, number, table, report);
    case SymbolFormat::Z88dkMap: return ReadZ88dkLine(line, number, table, report);
    case SymbolFormat::SdasListing: return ReadListingLine(line, state, table, report);
    }
    // Reached only for a value outside the enumeration.
    return true;
}

}  // namespace debugger
