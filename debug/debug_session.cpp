// SPDX-License-Identifier: GPL-3.0-or-later
#include "debug/debug_session.h"

#include <cstdio>
#include <filesystem>

#include "debug/debugger.h"
#include "debug/machine_context.h"
#include "debug/numbers.h"
#include "machine/machine.h"

namespace {

// Serves the debug session: symbol files are loaded with a summary of the lines they passed over,
// a symbol file is sought beside a program, and conditions are parsed with a resolver over the
// session's symbols. AddPeek parses a --peek option into a DebugPeek kept on the session;
// PeekLines, given a frame number, evaluates each peek of that frame at that moment and prints its
// bytes as hexadecimal through HexBytes.
std::string HexBytes(const std::vector<uint8_t>& bytes) {
    std::string text;
    char hex[4];
    for (const uint8_t byte : bytes) {
        // Four bytes hold a space, two digits and the terminator; {0Ah, FFh} gives " 0A FF".
        std::snprintf(hex, sizeof hex, " %02X", byte);
        text += hex;
    }
    return text;
}

}  // namespace

bool LoadSymbols(DebugSession& s, const std::string& path, std::string& error, std::string& notice) {
    debugger::SymbolFileReport report;
    if (!s.symbols.Load(path, report, error)) return false;
    notice.clear();
    if (report.skipped == 0) return true;
    notice = path + ": " + std::to_string(report.skipped) + (report.skipped == 1 ? " line" : " lines") +
             " passed over";
    for (size_t i = 0; i < report.problems.size(); ++i) notice += (i == 0 ? " (" : "; ") + report.problems[i];
    // With 3 lines skipped and 2 problems the notice ends "(first; second; ...)"; the dots mark
    // problems left unlisted.
    if (!report.problems.empty()) notice += report.problems.size() < size_t(report.skipped) ? "; ...)" : ")";
    return true;
}

std::string SymbolsBeside(const std::string& program) {
    namespace fs = std::filesystem;
    std::error_code e;
    // The first of these that exists wins; "game.rom" is tried as "game.cdb" first.
    for (const char* extension : {".cdb", ".sym", ".noi", ".map"}) {
        const fs::path candidate = fs::path(program).replace_extension(extension);
        if (fs::is_regular_file(candidate, e)) return candidate.string();
    }
    return "";
}

bool ParseCondition(const DebugSession& s, const std::string& text, std::optional<debugger::Expression>& out,
                    std::string& error) {
    out = debugger::Expression::Parse(text, debugger::ResolverOf(s.symbols), error);
    if (!out) error = "'" + text + "': " + error;
    return out.has_value();
}

bool AddPeek(DebugSession& s, const std::string& text, std::string& error) {
    DebugPeek peek;
    const size_t colon = text.find(':');
    std::string rest = colon == std::string::npos ? "" : text.substr(colon + 1);
    // Without a colon, the whole text is read as the frame and rest stays empty, so it fails here.
    if (!debugger::ParseDecimal(text.substr(0, colon), UINT32_MAX, peek.frame) || peek.frame == 0 || rest.empty()) {
        error = "--peek " + text + ": not FRAME:WHERE[:LENGTH] with a frame from 1";
        return false;
    }
    if (rest.compare(0, 5, "vram:") == 0) {
        peek.vram = true;
        rest = rest.substr(5);
    }
    // A length after the last colon, when it is a number.
    const size_t last = rest.rfind(':');
    // "60:0xC000:16" gives length 16 and WHERE "0xC000"; a WHERE holding a colon needs a length
    // after it.
    if (last != std::string::npos) {
        if (!debugger::ParseDecimal(rest.substr(last + 1), MostPeekBytes, peek.length) || peek.length == 0) {
            error = "--peek " + text + ": the length is a number from 1 to " + std::to_string(MostPeekBytes);
            return false;
        }
        rest = rest.substr(0, last);
    }
    // The "vram:" prefix is kept for the printed line only.
    peek.where = peek.vram ? "vram:" + rest : rest;
    if (!ParseCondition(s, rest, peek.address, error)) {
        error = "--peek " + text + ": " + error;
        return false;
    }
    s.peeks.push_back(std::move(peek));
    return true;
}

std::vector<std::string> PeekLines(Machine& m, uint32_t frame) {
    std::vector<std::string> lines;
    const debugger::MachineContext context(m);
    for (const DebugPeek& peek : m.debug->peeks) {
        if (peek.frame != frame) continue;
        // The address expression is evaluated at the frame, so it can follow changing values.
        const uint32_t start = uint32_t(peek.address->Evaluate(context));
        std::vector<uint8_t> bytes(peek.length);
        for (uint32_t i = 0; i < peek.length; i++)
            bytes[i] = peek.vram ? context.VramPeek(start + i) : context.Peek(uint16_t(start + i));
        lines.push_back("peek " + std::to_string(frame) + " " + peek.where + ":" + HexBytes(bytes));
    }
    return lines;
}
