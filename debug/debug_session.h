// SPDX-License-Identifier: GPL-3.0-or-later
// What a run asks of the debugger: the program's symbols, the condition that
// ends the run once it holds, the memory to show at the end of given frames,
// breakpoints, watchpoints, a trace and a profile. The automation runner
// fills it from its options (the window and an editor will too); the machine
// looks at it at every slice end only while a run has one, and runs the
// checked run loop (debug/debugger.h) only while something in it needs
// every instruction seen.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "debug/breakpoints.h"
#include "debug/expression.h"
#include "debug/profiler.h"
#include "debug/symbols.h"
#include "debug/trace.h"

struct Machine;

// --peek: LENGTH bytes from WHERE at the end of a frame.
struct DebugPeek {
    uint32_t frame = 0;
    bool vram = false;
    std::string where;   // as the user wrote it, for the line
    std::optional<debugger::Expression> address;
    uint32_t length = 1;
};

namespace debugger {
struct Runtime;
}

struct DebugSession {
    DebugSession();
    ~DebugSession();
    debugger::SymbolTable symbols;
    std::optional<debugger::Expression> until;
    bool untilHeld = false;
    uint64_t heldAtFrame = 0;   // the frame count when it held
    std::vector<DebugPeek> peeks;
    std::vector<debugger::Breakpoint> breakpoints;
    std::vector<debugger::Watchpoint> watchpoints;
    std::unique_ptr<debugger::TraceWriter> trace;
    std::unique_ptr<debugger::Profile> profile;
    // Where the lines of breakpoint and watchpoint hits go (the standard
    // output when unset).
    std::function<void(const std::string&)> print;
    // The checked run's own state (debug/debugger.cpp).
    std::unique_ptr<debugger::Runtime> runtime;
};

constexpr uint32_t MostPeekBytes = 0x10000;

// Each false after an error that names the file, or the expression with the
// column of its mistake. notice tells of the lines of a symbol file that
// were passed over ("" when none was).
bool LoadSymbols(DebugSession& s, const std::string& path, std::string& error, std::string& notice);
// The debug or symbol file that a build leaves beside its program, the one
// with the most in it first: the same name with .cdb (SDCC's debug file,
// with the C lines), .sym, .noi or .map; "" when there is none.
std::string SymbolsBeside(const std::string& program);
bool ParseCondition(const DebugSession& s, const std::string& text, std::optional<debugger::Expression>& out,
                    std::string& error);
// "FRAME:WHERE[:LENGTH]" or "FRAME:vram:ADDRESS[:LENGTH]".
bool AddPeek(DebugSession& s, const std::string& text, std::string& error);

// The lines of the peeks asked for at the end of this frame:
// "peek F WHERE: XX XX ...".
std::vector<std::string> PeekLines(Machine& m, uint32_t frame);
