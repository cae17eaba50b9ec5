// SPDX-License-Identifier: GPL-3.0-or-later
// Tavo as a debug adapter of the Debug Adapter Protocol, for the editors
// that speak it: the requests turned into the debugger's own calls. The
// transport (standard input and output, a loopback socket) and the run of
// the machine are the host's; the adapter is told of each request and of
// each stop, and says what the run does next.
//
// The launch request takes program (the cartridge), args (further Tavo
// options), symbols (symbol and debug files) and stopOnEntry; the attach
// request, to a machine started with its program, takes symbols. Source
// breakpoints are lines of the debug files' sources (SDCC's C lines, the
// assembly lines of sdasz80 listings); a source named by the editor is
// matched by its path relative to a debug file's folder or by its name.
// Stepping by line (next, stepIn) runs instructions until the program
// counter is at the start of another line; by instruction when the editor
// asks for instruction granularity or the program has no source lines.
// stepBack and reverseContinue go back in time (debug/time_travel.h).
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "debug/breakpoints.h"
#include "debug/dap/dap_messages.h"
#include "debug/debug_session.h"
#include "debug/debugger.h"

struct Machine;

namespace dap {

struct Launch {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::string> symbols;
    bool stopOnEntry = false;
};

// What the run does once a request is served.
enum class Next { Wait, Run, End };

class Adapter {
public:
    using Send = std::function<void(const Json&)>;
    explicit Adapter(Send send);

    // Before the machine exists: initialize, then launch (Run once it came
    // and its symbols were read; End for a disconnect).
    Next BeforeLaunch(const Json& request);
    const Launch& LaunchArguments() const { return launch_; }
    DebugSession& Session() { return session_; }

    // The machine is built and has not run: the initialized event. The host
    // then serves requests until configurationDone answers Run.
    void Started(Machine& m);
    // A machine that runs already (started with its options and program):
    // initialize, then attach (its symbols read, the initialized event);
    // true once attached, after which requests go to Serve.
    bool BeforeAttach(Machine& m, const Json& request);
    bool Attached() const { return attached_; }
    // The machine stops before its first instruction when the launch asked.
    bool StopsOnEntry() const { return launch_.stopOnEntry; }
    void StopOnEntry();
    // A request, while the machine runs (stopped false) or stands.
    Next Serve(Machine& m, const Json& request, bool stopped);
    // The debugger stopped the run: false when the run goes on at once (a
    // line step not yet on a new line), true when the stop was told and
    // the host serves requests until one says Run.
    bool Stopped(Machine& m);
    // The run ended with that status.
    void Ended(int status);

private:
    struct SourceBreakpoints {
        std::vector<debugger::Breakpoint> points;
    };
    struct LineStep {
        bool active = false;
        bool into = false;
        std::string file;
        int line = 0;
        uint64_t steps = 0;
    };

    Send send_;
    int seq_ = 1;
    Launch launch_;
    bool launched_ = false;
    bool attached_ = false;
    bool configured_ = false;
    DebugSession session_;
    std::vector<std::string> symbolFolders_;
    // The source lines by address, indexes into the symbols' lines (-1 for
    // none): the line whose code starts there, and the line holding it.
    // Built again when the symbols' lines change.
    mutable std::vector<int32_t> lineStarting_, lineHolding_;
    mutable size_t linesIndexed_ = SIZE_MAX;
    void IndexLines() const;
    std::map<std::string, SourceBreakpoints> sourceBreakpoints_;
    std::vector<debugger::Breakpoint> instructionBreakpoints_;
    std::vector<debugger::Watchpoint> dataBreakpoints_;
    LineStep lineStep_;
    bool pausing_ = false;
    std::string lastHit_;

    void Respond(const Json& request, bool success, Json body = Json::object(), const std::string& message = "");
    void Event(const std::string& name, Json body = Json::object());
    void Output(const std::string& text);
    void RebuildBreakpoints(Machine* m, bool running);
    void TellStop(const std::string& reason, const std::string& description = "");
    Next Resume(Machine& m, const Json& request, debugger::Motion motion);
    void Step(Machine& m, const Json& request, bool into);
    void Back(Machine& m, const Json& request, bool oneInstruction);

    void Initialize(const Json& request);
    bool LaunchRequest(const Json& request);
    bool ReadSymbols(const Json& request, const Json& arguments);
    void SetBreakpoints(Machine* m, const Json& request, bool running);
    void SetInstructionBreakpoints(Machine* m, const Json& request, bool running);
    void DataBreakpointInfo(const Json& request);
    void SetDataBreakpoints(Machine* m, const Json& request, bool running);
    void StackTrace(Machine& m, const Json& request);
    void Scopes(const Json& request);
    void Variables(Machine& m, const Json& request);
    void Evaluate(Machine& m, const Json& request);
    void ReadMemory(Machine& m, const Json& request);
    void WriteMemory(Machine& m, const Json& request);
    void Disassemble(Machine& m, const Json& request);

    // The source line whose code starts at address, or null.
    const debugger::SourceLine* LineStartingAt(uint16_t address) const;
    // The source line whose code holds address (the nearest start below it).
    const debugger::SourceLine* LineHolding(uint16_t address) const;
    Json SourceOf(const debugger::SourceLine& line) const;
};

}  // namespace dap
