// SPDX-License-Identifier: GPL-3.0-or-later
#include "debug/breakpoints.h"

#include <array>
#include <cstdio>

#include "debug/numbers.h"

namespace debugger {

namespace {

// Ties a watch kind's written name to its enum value and to the highest address FROM and TO may
// take. Kinds is the one table that ParseWatchpoint, HighestAddress and WatchKindName all search,
// so a new kind needs only a new row here.
struct KindName {
    const char* name;
    WatchKind kind;
    uint32_t highest;
};

// ParseValue enforces each row's highest value, so a port watch such as "in:300" fails with
// "outside 0..FFh", while a vram watch may go past 16 bits.
constexpr std::array<KindName, 5> Kinds = {{
    {"read", WatchKind::Read, 0xFFFF},
    {"write", WatchKind::Write, 0xFFFF},
    {"in", WatchKind::In, 0xFF},
    {"out", WatchKind::Out, 0xFF},
    {"vram", WatchKind::Vram, 0x1FFFF},
}};

// Strips spaces only, not tabs. Text that is empty or all spaces gives "", and "  ab c " gives "ab
// c".
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The text split at its first " if ": what comes before, and the condition.
void SplitCondition(const std::string& text, std::string& head, std::string& condition) {
    // The match needs a space on both sides, so a name such as "iffy" is not split. When there is
    // no " if ", substr(0, npos) keeps the whole text and the condition stays empty. The +4 skips
    // " if ", so "main if A==0" gives head "main" and condition "A==0".
    const size_t at = text.find(" if ");
    head = Trimmed(text.substr(0, at));
    condition = at == std::string::npos ? "" : Trimmed(text.substr(at + 4));
}

// Parses the text as an expression over the symbols and requires a constant in 0..highest.
// Anything that needs registers or memory to evaluate has no constant value and is refused. Each
// error quotes the text it came from.
bool ParseValue(const std::string& text, const SymbolTable& symbols, uint32_t highest, uint32_t& value,
                std::string& error) {
    const std::optional<Expression> e = Expression::Parse(text, ResolverOf(symbols), error);
    if (!e) {
        error = "'" + text + "': " + error;
        return false;
    }
    const std::optional<int32_t> constant = e->ConstantValue();
    if (!constant) {
        error = "'" + text + "' reads the machine: an address is a number or a symbol";
        return false;
    }
    const int32_t v = *constant;
    if (v < 0 || uint32_t(v) > highest) {
        // The buffer is large enough for the widest row, where 1FFFFh plus its terminator is 7
        // characters.
        char limit[16];
        std::snprintf(limit, sizeof limit, "%Xh", highest);
        error = "'" + text + "' is outside 0.." + limit;
        return false;
    }
    value = uint32_t(v);
    return true;
}

bool ParseOptionalCondition(const std::string& text, const SymbolTable& symbols,
                            std::optional<Expression>& out, std::string& error) {
    // An empty condition leaves out as it was (no condition) and counts as success.
    if (text.empty()) return true;
    out = Expression::Parse(text, ResolverOf(symbols), error);
    if (!out) error = "condition '" + text + "': " + error;
    return out.has_value();
}

// The bank of the symbol that WHERE starts with ("name" or "name+4").
int SymbolBank(const std::string& where, const SymbolTable& symbols) {
    // The symbol name ends at the first '+', '-' or space, so "name+4" is looked up as "name". A
    // plain number, or a name the table lacks, gives AnyBank.
    const size_t end = where.find_first_of("+- ");
    const Symbol* symbol = symbols.Find(std::string_view(where).substr(0, end));
    return symbol ? symbol->bank : SymbolTable::AnyBank;
}

// "FILE:LINE": false when the text is not of that form.
bool SplitSourceLine(const std::string& text, std::string& file, uint32_t& line) {
    // The last colon is used, so any earlier colons stay in the file part. The text is refused
    // when there is no colon, when it starts with one, or when there is no '.' before it. That way
    // "ram:5" and "main:3" are left to the expression parser, while "main.c:12" is taken as a
    // source line.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || text.find('.') > colon) return false;
    file = text.substr(0, colon);
    return ParseDecimal(text.substr(colon + 1), INT32_MAX, line);
}

// Whether a source line's file is the one named: the same path, the same
// file name, or (for a listing, which names its source without extension)
// the same name before the extension.
bool SameSource(const std::string& recorded, const std::string& named) {
    // Example: recorded "main" and named "src/main.c" give name "main.c". Its part before the dot,
    // "main", equals the recorded name, so they match. This last test is used only when the
    // recorded name has no dot.
    const std::string name = FileNameOf(named);
    if (recorded == named || FileNameOf(recorded) == name) return true;
    return recorded.find('.') == std::string::npos && name.substr(0, name.rfind('.')) == recorded;
}

// The code of the first line from `line` on in the file that has any (of
// several pieces of one line, the first loaded).
const SourceLine* CodeOfLine(const SymbolTable& symbols, const std::string& file, int line) {
    const SourceLine* best = nullptr;
    for (const SourceLine& s : symbols.SourceLines()) {
        const bool sameFile = SameSource(s.file, file);
        if (sameFile && s.line >= line && (!best || s.line < best->line)) best = &s;
    }
    return best;
}

}  // namespace

// Without a slash, npos+1 wraps to 0 and the whole path is returned; "dir/" gives "".
std::string FileNameOf(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

// Order: strip the condition, cut off "@BANK", resolve the address (a source line, or else an
// expression in 0..FFFF), then parse the condition, then choose the bank. A source line supplies
// its own bank, otherwise the address's symbol supplies it, and an explicit @BANK overrides both.
// `where` keeps the head without the condition.
bool ParseBreakpoint(const std::string& text, const SymbolTable& symbols, Breakpoint& out, std::string& error) {
    std::string head, condition;
    SplitCondition(text, head, condition);
    Breakpoint b;
    const size_t at = head.find('@');
    b.where = head;
    const std::string address = Trimmed(head.substr(0, at));
    uint32_t value = 0;
    std::string file;
    uint32_t line = 0;
    if (SplitSourceLine(address, file, line)) {
        const SourceLine* code = CodeOfLine(symbols, file, int(line));
        if (!code) {
            error = "--break " + text + ": no code from line " + std::to_string(line) + " of " + file +
                    " in the symbol files";
            return false;
        }
        value = code->address;
        b.bank = code->bank;
    } else if (address.empty() || !ParseValue(address, symbols, 0xFFFF, value, error)) {
        // An empty address never reaches ParseValue because of the short circuit, so it needs its
        // own message. Other errors arrive already quoted by ParseValue.
        if (address.empty()) error = "no address";
        error = "--break " + text + ": " + error;
        return false;
    }
    if (!ParseOptionalCondition(condition, symbols, b.condition, error)) {
        error = "--break " + text + ": " + error;
        return false;
    }
    b.address = uint16_t(value);
    // This runs only when the source line gave no bank, or for an expression address.
    if (b.bank == SymbolTable::AnyBank) b.bank = SymbolBank(address, symbols);
    if (at != std::string::npos) {
        uint32_t bank = 0;
        // Banks above FFFFh are refused with the same message as text that is not a number.
        if (!ParseNumber(Trimmed(head.substr(at + 1)), bank) || bank > 0xFFFF) {
            error = "--break " + text + ": the bank after @ is a number";
            return false;
        }
        b.bank = int(bank);
    }
    out = std::move(b);
    return true;
}

bool ParseWatchpoint(const std::string& text, const SymbolTable& symbols, Watchpoint& out, std::string& error) {
    std::string head, condition;
    SplitCondition(text, head, condition);
    // With no colon, kind is the whole head and may still match a name, so the colon is tested
    // separately below.
    const size_t colon = head.find(':');
    const std::string kind = head.substr(0, colon);
    const KindName* found = nullptr;
    for (const KindName& k : Kinds)
        if (kind == k.name) found = &k;
    if (!found || colon == std::string::npos) {
        error = "--watch " + text + ": not KIND:FROM[..TO][ if COND] with KIND read, write, in, out or vram";
        return false;
    }
    Watchpoint w;
    w.spec = head;
    w.kind = found->kind;
    const std::string range = head.substr(colon + 1);
    // Example: "write:buf..buf+15" gives FROM = buf and TO = buf+15. The condition is parsed only
    // when both ends pass, so the error reports the first failure.
    const size_t dots = range.find("..");
    if (!ParseValue(Trimmed(range.substr(0, dots)), symbols, found->highest, w.from, error) ||
        (dots != std::string::npos &&
         !ParseValue(Trimmed(range.substr(dots + 2)), symbols, found->highest, w.to, error)) ||
        !ParseOptionalCondition(condition, symbols, w.condition, error)) {
        error = "--watch " + text + ": " + error;
        return false;
    }
    // A single address gives a one-byte range, because TO is inclusive.
    if (dots == std::string::npos) w.to = w.from;
    // A reversed range is refused, not swapped.
    if (w.to < w.from) {
        error = "--watch " + text + ": the range ends before it starts";
        return false;
    }
    out = std::move(w);
    return true;
}

// Returns 0 for a value that matches no row of Kinds.
uint32_t HighestAddress(WatchKind kind) {
    for (const KindName& k : Kinds)
        if (k.kind == kind) return k.highest;
    return 0;
}

// Returns "" for a value that matches no row of Kinds.
const char* WatchKindName(WatchKind kind) {
    for (const KindName& k : Kinds)
        if (k.kind == kind) return k.name;
    return "";
}

}  // namespace debugger
