// SPDX-License-Identifier: GPL-3.0-or-later
#include "debug/dap/dap_adapter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "debug/breakpoints.h"
#include "debug/call_stack.h"
#include "debug/disassembler.h"
#include "debug/machine_context.h"
#include "debug/memory_views.h"
#include "debug/numbers.h"
#include "debug/time_travel.h"
#include "machine/machine.h"

namespace dap {

namespace {

// The variablesReference numbers of the three scopes, which Variables switches on. They start at 1
// because 0 means a variable with no children.
constexpr int RegistersScope = 1, FlagsScope = 2, SymbolsScope = 3;
constexpr size_t MostSymbolsShown = 2000;
// Upper bounds on one readMemory count and one disassemble instruction count; larger requests are
// clamped.
constexpr uint32_t MostBytesRead = 0x20000;
constexpr int MostInstructions = 4096;
// A line step that finds no new line within this many instructions stops.
constexpr uint64_t MostLineSteps = 5'000'000;

// Gives "0x" plus at least `digits` uppercase hex digits, so Hex(0x1F, 4) is "0x001F". Wider
// values are not cut. Back drops the prefix with substr(2).
std::string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// A bare file name gives ".", and "/a.sym" gives "" (the slash is at index 0).
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Only a path that stat succeeds on and that is a regular file counts; folders and missing paths
// do not.
bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A memory reference: "0x4010" (the processor's view), or a view's name
// ("ram:5", "vram", "slot:3-2", "rom:A:12") with "@0x0123" for where in it.
bool ParseMemoryReference(const std::string& text, debugger::MemoryView& view, uint32_t& address) {
    // "vram@0x10" gives view vram at 10h. A bare view name such as "vram" gives that view at 0.
    // Anything else is read as a number in the view the caller passed in.
    const size_t at = text.find('@');
    const std::string name = at == std::string::npos ? "" : text.substr(0, at);
    const std::string where = at == std::string::npos ? text : text.substr(at + 1);
    if (!name.empty()) {
        const std::optional<debugger::MemoryView> v = debugger::ParseMemoryView(name);
        if (!v) return false;
        view = *v;
    } else if (const std::optional<debugger::MemoryView> v = debugger::ParseMemoryView(text)) {
        view = *v;
        address = 0;
        return true;
    }
    return debugger::ParseNumber(where, address);
}

// Returns the request's "arguments" when it is an object, else a shared empty object, so callers
// can look up fields without checking first.
const Json& Arguments(const Json& request) {
    static const Json none = Json::object();
    const auto found = request.find("arguments");
    return found != request.end() && found->is_object() ? *found : none;
}

// Typed lookup that returns `otherwise` when the field is missing or of another JSON type. Integer
// types accept only integer JSON numbers, so "line":"12" or 12.5 gives the fallback.
template <class T>
T Value(const Json& object, const char* name, T otherwise) {
    const auto found = object.find(name);
    if (found == object.end()) return otherwise;
    if constexpr (std::is_same_v<T, std::string>) return found->is_string() ? found->get<std::string>() : otherwise;
    else if constexpr (std::is_same_v<T, bool>) return found->is_boolean() ? found->get<bool>() : otherwise;
    else return found->is_number_integer() ? found->get<T>() : otherwise;
}

// Only the array's string items are kept; other items are skipped silently, and a missing field
// gives an empty list.
std::vector<std::string> Strings(const Json& object, const char* name) {
    std::vector<std::string> out;
    const auto found = object.find(name);
    if (found == object.end() || !found->is_array()) return out;
    for (const Json& item : *found)
        if (item.is_string()) out.push_back(item.get<std::string>());
    return out;
}

}  // namespace

// Every line the session prints is kept in lastHit_ (the latest one) and echoed as console output.
// Stopped uses lastHit_ to describe a data breakpoint stop.
Adapter::Adapter(Send send) : send_(std::move(send)) {
    session_.print = [this](const std::string& line) {
        lastHit_ = line;
        Output(line + "\n");
    };
    debugger::SetStopsAtHits(session_, true);
}

void Adapter::Respond(const Json& request, bool success, Json body, const std::string& message) {
    // seq_ is shared with Event, so responses and events form one increasing sequence. request_seq
    // and command are echoed back, as 0 and "" when they are missing.
    Json response = {{"seq", seq_++},
                     {"type", "response"},
                     {"request_seq", Value(request, "seq", 0)},
                     {"command", Value(request, "command", std::string())},
                     {"success", success}};
    if (!body.empty()) response["body"] = std::move(body);
    if (!message.empty()) response["message"] = message;
    send_(response);
}

void Adapter::Event(const std::string& name, Json body) {
    Json event = {{"seq", seq_++}, {"type", "event"}, {"event", name}};
    if (!body.empty()) event["body"] = std::move(body);
    send_(event);
}

void Adapter::Output(const std::string& text) {
    Event("output", {{"category", "console"}, {"output", text}});
}

// ---- Before the machine ----

void Adapter::Initialize(const Json& request) {
    // Each capability advertised here has a matching branch in Serve or in the before-launch
    // handlers; Step, for example, reads "granularity".
    Respond(request, true,
            {{"supportsConfigurationDoneRequest", true},
             {"supportsConditionalBreakpoints", true},
             {"supportsDataBreakpoints", true},
             {"supportsInstructionBreakpoints", true},
             {"supportsReadMemoryRequest", true},
             {"supportsWriteMemoryRequest", true},
             {"supportsDisassembleRequest", true},
             {"supportsSteppingGranularity", true},
             {"supportsEvaluateForHovers", true},
             {"supportsTerminateRequest", true},
             {"supportsStepBack", true}});
}

// The symbol files a launch or an attach names; false after responding
// with the one that could not be read.
bool Adapter::ReadSymbols(const Json& request, const Json& arguments) {
    // Files are loaded in order and loading stops at the first failure, with the earlier files
    // staying loaded. Each file's folder is recorded so SourceOf can find sources next to it.
    for (const std::string& file : Strings(arguments, "symbols")) {
        std::string error, notice;
        if (!LoadSymbols(session_, file, error, notice)) {
            Respond(request, false, {}, Value(request, "command", std::string()) + ": " + error);
            return false;
        }
        if (!notice.empty()) Output(notice + "\n");
        symbolFolders_.push_back(FolderOf(file));
    }
    return true;
}

// The launch arguments are stored before validation. A missing program is refused before any
// symbol file is read, and launched_ is set only after the success response.
bool Adapter::LaunchRequest(const Json& request) {
    const Json& a = Arguments(request);
    launch_.program = Value(a, "program", std::string());
    launch_.args = Strings(a, "args");
    launch_.symbols = Strings(a, "symbols");
    launch_.stopOnEntry = Value(a, "stopOnEntry", false);
    if (launch_.program.empty()) {
        Respond(request, false, {}, "launch: 'program' names no cartridge");
        return false;
    }
    if (!ReadSymbols(request, a)) return false;
    Respond(request, true);
    launched_ = true;
    return true;
}

// For a machine that already runs: only initialize and attach are accepted. Attach loads symbols,
// responds, and then calls Started. The result stays true once attached_ is set.
bool Adapter::BeforeAttach(Machine& m, const Json& request) {
    const std::string command = Value(request, "command", std::string());
    if (command == "initialize") {
        Initialize(request);
    } else if (command == "attach") {
        if (!ReadSymbols(request, Arguments(request))) return false;
        Respond(request, true);
        attached_ = true;
        Started(m);
    } else {
        Respond(request, false, {}, command + ": attach first (the machine runs already)");
    }
    return attached_;
}

// Only a successful launch lets the machine run. Disconnect and terminate end the session, and
// every other request waits.
Next Adapter::BeforeLaunch(const Json& request) {
    const std::string command = Value(request, "command", std::string());
    if (command == "initialize") {
        Initialize(request);
        return Next::Wait;
    }
    if (command == "launch") return LaunchRequest(request) ? Next::Run : Next::Wait;
    if (command == "attach") {
        Respond(request, false, {}, "attach: no machine runs (start it with its program, or launch)");
        return Next::Wait;
    }
    if (command == "disconnect" || command == "terminate") {
        Respond(request, true);
        return Next::End;
    }
    Respond(request, false, {}, command + ": launch first");
    return Next::Wait;
}

void Adapter::Started(Machine& m) {
    // Time travel is enabled before "initialized" is sent; that event is what prompts the client
    // to send breakpoints and configurationDone.
    debugger::EnableTimeTravel(m, true);
    Event("initialized");
}

void Adapter::StopOnEntry() {
    TellStop("entry");
}

// ---- Breakpoints ----

void Adapter::RebuildBreakpoints(Machine* m, bool running) {
    // The session's lists are rebuilt wholesale from the adapter's three sets: the source
    // breakpoints of every file, then the instruction breakpoints, with the watchpoints copied
    // from the data breakpoints. A request therefore replaces only its own set. Re-arming is
    // requested only while a machine runs.
    session_.breakpoints.clear();
    for (const auto& [file, source] : sourceBreakpoints_)
        session_.breakpoints.insert(session_.breakpoints.end(), source.points.begin(), source.points.end());
    session_.breakpoints.insert(session_.breakpoints.end(), instructionBreakpoints_.begin(),
                                instructionBreakpoints_.end());
    session_.watchpoints = dataBreakpoints_;
    if (m && running) debugger::RequestRearm(*m);
}

namespace {

// The answer to each breakpoint a set...Breakpoints request lists.
template <class One>
Json EachBreakpoint(const Json& request, One one) {
    // The results follow the request's breakpoints one for one and in the same order, as each
    // answer must; a missing array gives an empty list.
    const Json& a = Arguments(request);
    Json results = Json::array();
    if (a.contains("breakpoints") && a["breakpoints"].is_array())
        for (const Json& b : a["breakpoints"]) results.push_back(one(b));
    return results;
}

Json Refused(const std::string& error) {
    return {{"verified", false}, {"message", error}};
}

}  // namespace

// The file comes from source.path, else from source.name. Lists are keyed by file name, so two
// paths with one file name share a list, and each request replaces that list. Each line is parsed
// as "FILE:LINE[ if COND]" and binds to the first line from LINE on that has code.
void Adapter::SetBreakpoints(Machine* m, const Json& request, bool running) {
    const Json& a = Arguments(request);
    const Json source = a.contains("source") && a["source"].is_object() ? a["source"] : Json::object();
    std::string file = Value(source, "path", std::string());
    if (file.empty()) file = Value(source, "name", std::string());
    // The editor names a source by its path; the debug files, by the name
    // the compiler was given: one source, one list, by its file name.
    SourceBreakpoints& points = sourceBreakpoints_[debugger::FileNameOf(file)];
    points.points.clear();
    const Json results = EachBreakpoint(request, [&](const Json& b) -> Json {
        const int line = Value(b, "line", 0);
        std::string text = file + ":" + std::to_string(line);
        const std::string condition = Value(b, "condition", std::string());
        if (!condition.empty()) text += " if " + condition;
        debugger::Breakpoint point;
        std::string error;
        // Lines below 1 are refused without parsing.
        if (line <= 0 || !debugger::ParseBreakpoint(text, session_.symbols, point, error)) {
            Json refused = Refused(error);
            refused["line"] = line;
            return refused;
        }
        // ParseBreakpoint stored the full path as `where`; the printed lines show just the file
        // name.
        point.where = debugger::FileNameOf(file) + ":" + std::to_string(line);
        // The line reported is the one whose code starts at the bound address, which may come
        // after the one asked for, so the editor moves the marker. When no line starts there, the
        // requested line is kept.
        const debugger::SourceLine* code = LineStartingAt(point.address);
        const Json verified = {
            {"verified", true}, {"line", code ? code->line : line}, {"instructionReference", Hex(point.address, 4)}};
        points.points.push_back(std::move(point));
        return verified;
    });
    RebuildBreakpoints(m, running);
    Respond(request, true, {{"breakpoints", results}});
}

void Adapter::SetInstructionBreakpoints(Machine* m, const Json& request, bool running) {
    instructionBreakpoints_.clear();
    const Json results = EachBreakpoint(request, [&](const Json& b) -> Json {
        uint32_t address = 0;
        const std::string reference = Value(b, "instructionReference", std::string());
        if (!debugger::ParseNumber(reference, address)) return Refused("not an address: " + reference);
        // The reference plus its offset wraps to 16 bits and is written back as text, so the
        // condition goes through ParseBreakpoint like any other. Example: "0x4010" with offset 3
        // gives "0x4013".
        std::string text = Hex(uint16_t(address + Value(b, "offset", 0)), 4);
        const std::string condition = Value(b, "condition", std::string());
        if (!condition.empty()) text += " if " + condition;
        debugger::Breakpoint point;
        std::string error;
        if (!debugger::ParseBreakpoint(text, session_.symbols, point, error)) return Refused(error);
        const Json verified = {{"verified", true}, {"instructionReference", Hex(point.address, 4)}};
        instructionBreakpoints_.push_back(std::move(point));
        return verified;
    });
    RebuildBreakpoints(m, running);
    Respond(request, true, {{"breakpoints", results}});
}

void Adapter::DataBreakpointInfo(const Json& request) {
    // Only a name with a constant value in 0..FFFFh gets a dataId, its address in four hex digits.
    // A register, or anything else that reads the machine, gets a null dataId in a successful
    // response.
    const std::string name = Value(Arguments(request), "name", std::string());
    std::string error;
    const std::optional<debugger::Expression> e =
        debugger::Expression::Parse(name, debugger::ResolverOf(session_.symbols), error);
    const std::optional<int32_t> address = e ? e->ConstantValue() : std::nullopt;
    if (!address || *address < 0 || *address > 0xFFFF) {
        Respond(request, true, {{"dataId", nullptr}, {"description", name + " is no address in memory"}});
        return;
    }
    Respond(request, true,
            {{"dataId", Hex(uint32_t(*address), 4)},
             {"description", name + " (" + Hex(uint32_t(*address), 4) + ")"},
             {"accessTypes", {"read", "write", "readWrite"}},
             {"canPersist", true}});
}

void Adapter::SetDataBreakpoints(Machine* m, const Json& request, bool running) {
    // Each request replaces all data breakpoints. A dataId becomes the FROM of "KIND:ID". Access
    // defaults to write, and readWrite adds two watchpoints, one read and one write, on the same
    // address.
    dataBreakpoints_.clear();
    const Json results = EachBreakpoint(request, [&](const Json& b) -> Json {
        const std::string id = Value(b, "dataId", std::string());
        const std::string access = Value(b, "accessType", std::string("write"));
        const std::string condition = Value(b, "condition", std::string());
        for (const char* kind : {"read", "write"}) {
            if (access != kind && access != "readWrite") continue;
            std::string text = std::string(kind) + ":" + id;
            if (!condition.empty()) text += " if " + condition;
            debugger::Watchpoint w;
            std::string error;
            if (!debugger::ParseWatchpoint(text, session_.symbols, w, error)) return Refused(error);
            dataBreakpoints_.push_back(std::move(w));
        }
        return Json{{"verified", true}};
    });
    RebuildBreakpoints(m, running);
    Respond(request, true, {{"breakpoints", results}});
}

// ---- Stops and steps ----

void Adapter::TellStop(const std::string& reason, const std::string& description) {
    // There is one thread, id 1, and every stop halts it.
    Json body = {{"reason", reason}, {"threadId", 1}, {"allThreadsStopped", true}};
    if (!description.empty()) body["description"] = description;
    Event("stopped", std::move(body));
}

// Runs at each stop; false means keep running without telling the client. A pause wins over
// everything else and cancels any line step. During a line step, each single step continues while
// PC does not start a different line and fewer than MostLineSteps have passed. So returning to the
// start of the same line, as a one-line loop does, keeps stepping. Breakpoint and watchpoint stops
// end the line step.
bool Adapter::Stopped(Machine& m) {
    using debugger::StopReason;
    const StopReason reason = debugger::LastStop(session_);
    if (pausing_) {
        pausing_ = false;
        lineStep_.active = false;
        TellStop("pause");
        return true;
    }
    if (lineStep_.active && reason == StopReason::Step) {
        // LineStartingAt matches only a line's first address. PC inside a line, or in code that
        // has no line, is not a new line.
        const debugger::SourceLine* line = LineStartingAt(m.cpu.regs.PC.w);
        const bool newLine = line && !(line->file == lineStep_.file && line->line == lineStep_.line);
        if (!newLine && ++lineStep_.steps < MostLineSteps) {
            debugger::SetMotion(m, lineStep_.into ? debugger::Motion::StepInto : debugger::Motion::StepOver);
            return false;
        }
    }
    lineStep_.active = false;
    switch (reason) {
    case StopReason::Breakpoint: TellStop("breakpoint"); break;
    case StopReason::Watchpoint: TellStop("data breakpoint", lastHit_); break;
    default: TellStop("step"); break;
    }
    return true;
}

Next Adapter::Resume(Machine& m, const Json& request, debugger::Motion motion) {
    // The motion is set before the response and the "continued" event, which the caller follows by
    // running.
    debugger::SetMotion(m, motion);
    Respond(request, true, {{"allThreadsContinued", true}});
    Event("continued", {{"threadId", 1}, {"allThreadsContinued", true}});
    return Next::Run;
}

void Adapter::Step(Machine& m, const Json& request, bool into) {
    // If the granularity is "instruction", or PC lies in no line, the step is one instruction.
    // Otherwise lineStep_ records the line holding PC, which may be mid-line, and Stopped repeats
    // steps until another line starts.
    const bool byInstruction = Value(Arguments(request), "granularity", std::string()) == "instruction";
    const debugger::SourceLine* line = LineHolding(m.cpu.regs.PC.w);
    lineStep_ = {};
    if (!byInstruction && line) lineStep_ = {true, into, line->file, line->line, 0};
    debugger::SetMotion(m, into ? debugger::Motion::StepInto : debugger::Motion::StepOver);
    Respond(request, true);
}

// Back in time; the machine stays stopped, where it now stands.
void Adapter::Back(Machine& m, const Json& request, bool oneInstruction) {
    // The machine is not run here, so the stop is told right after the response. A failed travel
    // sends only the error.
    std::string error;
    const debugger::TravelResult back =
        oneInstruction ? debugger::StepBack(m, error) : debugger::ReverseContinue(m, error);
    if (!error.empty()) {
        Respond(request, false, {}, std::string(oneInstruction ? "stepBack: " : "reverseContinue: ") + error);
        return;
    }
    Respond(request, true);
    lineStep_ = {};
    if (!back.moved) {
        TellStop("step", "nothing earlier within the last minute");
        return;
    }
    switch (debugger::LastStop(session_)) {
    case debugger::StopReason::Breakpoint: TellStop("breakpoint"); break;
    // hitPc is shown without its "0x" prefix.
    case debugger::StopReason::Watchpoint: TellStop("data breakpoint", "back to the access by PC=" + Hex(back.hitPc, 4).substr(2)); break;
    default: TellStop("step"); break;
    }
}

// ---- What a stopped machine shows ----

// Of several lines whose code starts at one address (a function's opening
// and its first statement), the last is the one that runs.
// A line holds the code from its address up to the next line's, at most
// 100h bytes (past that, code of no line: a library's).
void Adapter::IndexLines() const {
    // Both tables are rebuilt lazily, whenever the count of source lines differs from the last
    // build. Each is 64K entries holding indexes into SourceLines, with -1 for none. Example:
    // lines start at 4000h and 4010h. Then 4000h..400Fh are held by the first, and if nothing
    // follows the second, 4010h..410Fh by the second, with 4110h onward held by none.
    const std::vector<debugger::SourceLine>& lines = session_.symbols.SourceLines();
    if (linesIndexed_ == lines.size()) return;
    lineStarting_.assign(0x10000, -1);
    lineHolding_.assign(0x10000, -1);
    for (size_t i = 0; i < lines.size(); ++i) {
        int32_t& best = lineStarting_[lines[i].address];
        // Among several lines that start at one address, the higher line number is kept.
        if (best < 0 || lines[i].line > lines[size_t(best)].line) best = int32_t(i);
    }
    int last = -1;
    for (int a = 0; a < 0x10000; ++a) {
        if (lineStarting_[size_t(a)] >= 0) last = a;
        // The distance is counted from the latest start. An address 100h or more past it belongs
        // to no line until the next start.
        if (last >= 0 && a - last < 0x100) lineHolding_[size_t(a)] = lineStarting_[size_t(last)];
    }
    linesIndexed_ = lines.size();
}

const debugger::SourceLine* Adapter::LineStartingAt(uint16_t address) const {
    IndexLines();
    const int32_t i = lineStarting_[address];
    return i < 0 ? nullptr : &session_.symbols.SourceLines()[size_t(i)];
}

const debugger::SourceLine* Adapter::LineHolding(uint16_t address) const {
    IndexLines();
    const int32_t i = lineHolding_[address];
    return i < 0 ? nullptr : &session_.symbols.SourceLines()[size_t(i)];
}

Json Adapter::SourceOf(const debugger::SourceLine& line) const {
    // The recorded name is tried under each symbol file's folder in load order, and the first
    // regular file found wins. Otherwise the recorded path is sent unchanged.
    std::string path = line.file;
    for (const std::string& folder : symbolFolders_) {
        if (IsFile(folder + "/" + line.file)) {
            path = folder + "/" + line.file;
            break;
        }
    }
    return {{"name", debugger::FileNameOf(line.file)}, {"path", path}};
}

void Adapter::StackTrace(Machine& m, const Json& request) {
    const debugger::MachineContext context(m);
    Json frames = Json::array();
    int id = 1;
    for (const debugger::StackFrame& f : debugger::CallStack(context)) {
        std::string name = session_.symbols.NameOf(f.pc);
        if (name.empty()) name = Hex(f.pc, 4);
        Json frame = {{"id", id++}, {"name", name}, {"line", 0}, {"column", 0},
                      {"instructionPointerReference", Hex(f.pc, 4)}};
        if (const debugger::SourceLine* line = LineHolding(f.pc)) {
            frame["source"] = SourceOf(*line);
            frame["line"] = line->line;
            frame["column"] = 1;
        }
        frames.push_back(std::move(frame));
    }
    Respond(request, true, {{"stackFrames", frames}, {"totalFrames", frames.size()}});
}

void Adapter::Scopes(const Json& request) {
    // The same three scopes are given whatever frame is asked for, so variables always show the
    // current registers. Symbols is marked expensive so the client may fetch it only on demand.
    Respond(request, true,
            {{"scopes",
              {{{"name", "Registers"}, {"variablesReference", RegistersScope}, {"expensive", false}},
               {{"name", "Flags"}, {"variablesReference", FlagsScope}, {"expensive", false}},
               {{"name", "Symbols"}, {"variablesReference", SymbolsScope}, {"expensive", true}}}}});
}

void Adapter::Variables(Machine& m, const Json& request) {
    // A reference of 0, or any other unknown number, gives an empty list.
    const int scope = Value(Arguments(request), "variablesReference", 0);
    const debugger::MachineContext context(m);
    const Z80Cpu& c = m.cpu.regs;
    Json variables = Json::array();
    auto add = [&](const std::string& name, const std::string& value, const std::string& memory = "") {
        Json v = {{"name", name}, {"value", value}, {"variablesReference", 0}, {"evaluateName", name}};
        if (!memory.empty()) v["memoryReference"] = memory;
        variables.push_back(std::move(v));
    };
    if (scope == RegistersScope) {
        const std::pair<const char*, uint16_t> pairs[] = {
            {"AF", c.AF.w},     {"BC", c.BC.w},     {"DE", c.DE.w},     {"HL", c.HL.w},
            {"IX", c.IX.w},     {"IY", c.IY.w},     {"SP", c.SP.w},     {"PC", c.PC.w},
            {"AF'", c.AltAF.w}, {"BC'", c.AltBC.w}, {"DE'", c.AltDE.w}, {"HL'", c.AltHL.w},
        };
        // Each pair's value is also its memoryReference, so the client can open memory at that
        // address.
        for (const auto& [name, value] : pairs) add(name, Hex(value, 4), Hex(value, 4));
        add("I", Hex(c.I, 2));
        add("R", Hex(context.Register(debugger::RegisterId::R), 2));
    } else if (scope == FlagsScope) {
        const std::pair<const char*, uint8_t> flags[] = {{"SF", FlagS}, {"ZF", FlagZ}, {"HF", FlagH},
                                                         {"PF", FlagPV}, {"NF", FlagN}, {"CF", FlagC}};
        // The flags are bits of F, the low byte of AF.
        for (const auto& [name, bit] : flags) add(name, (c.AF.b.l & bit) ? "1" : "0");
    } else if (scope == SymbolsScope) {
        for (const debugger::Symbol& s : session_.symbols.Symbols()) {
            // Only Address-kind symbols are listed, at most MostSymbolsShown of them. The word is
            // little-endian: bytes 34h then 12h read as 0x1234.
            if (s.kind != debugger::SymbolKind::Address) continue;
            if (variables.size() >= MostSymbolsShown) break;
            const uint8_t low = context.Peek(s.address), high = context.Peek(uint16_t(s.address + 1));
            add(s.name, Hex(low, 2) + " (word " + Hex(uint32_t(low | high << 8), 4) + ") at " + Hex(s.address, 4),
                Hex(s.address, 4));
        }
    }
    Respond(request, true, {{"variables", variables}});
}

void Adapter::Evaluate(Machine& m, const Json& request) {
    const std::string text = Value(Arguments(request), "expression", std::string());
    std::string error;
    const std::optional<debugger::Expression> e =
        debugger::Expression::Parse(text, debugger::ResolverOf(session_.symbols), error);
    if (!e) {
        Respond(request, false, {}, error);
        return;
    }
    // The expression is evaluated against the live machine. The result is shown as signed decimal
    // and as the hex of its bit pattern, so -1 gives "-1 (0xFFFFFFFF)".
    const int32_t value = e->Evaluate(debugger::MachineContext(m));
    char result[48];
    std::snprintf(result, sizeof result, "%d (0x%X)", value, uint32_t(value));
    Respond(request, true, {{"result", result}, {"variablesReference", 0}});
}

void Adapter::ReadMemory(Machine& m, const Json& request) {
    const Json& a = Arguments(request);
    debugger::MemoryView view;
    uint32_t base = 0;
    if (!ParseMemoryReference(Value(a, "memoryReference", std::string()), view, base)) {
        Respond(request, false, {}, "readMemory: not a memory reference");
        return;
    }
    // The sum is 64-bit, so a large or negative offset does not wrap.
    const int64_t start = int64_t(base) + Value(a, "offset", int64_t(0));
    const int64_t count = std::clamp<int64_t>(Value(a, "count", int64_t(0)), 0, MostBytesRead);
    const uint32_t size = debugger::ViewSize(m, view);
    std::string bytes;
    // Reading stops at the first byte outside 0..size, and the rest is reported as
    // unreadableBytes. Example: size 10000h, start FFF0h and count 20h give 16 bytes and 16
    // unreadable. A negative start reads nothing and is reported at address 0.
    for (int64_t i = 0; i < count && start + i >= 0 && start + i < int64_t(size); ++i)
        bytes.push_back(char(debugger::PeekView(m, view, uint32_t(start + i))));
    Respond(request, true,
            {{"address", Hex(uint32_t(std::max<int64_t>(start, 0)), 4)},
             {"data", EncodeBase64(bytes)},
             {"unreadableBytes", count - int64_t(bytes.size())}});
}

void Adapter::WriteMemory(Machine& m, const Json& request) {
    const Json& a = Arguments(request);
    debugger::MemoryView view;
    uint32_t base = 0;
    std::string bytes;
    if (!ParseMemoryReference(Value(a, "memoryReference", std::string()), view, base) ||
        !DecodeBase64(Value(a, "data", std::string()), bytes)) {
        Respond(request, false, {}, "writeMemory: not a memory reference, or data that is no base64");
        return;
    }
    const int64_t start = int64_t(base) + Value(a, "offset", int64_t(0));
    size_t written = 0;
    // Bytes are written in order until PokeView refuses one, and bytesWritten reports how far it
    // got.
    while (written < bytes.size() && start + int64_t(written) >= 0 &&
           debugger::PokeView(m, view, uint32_t(start + int64_t(written)), uint8_t(bytes[written])))
        ++written;
    // Only the case where nothing could be written fails; empty data succeeds with 0 bytes.
    if (written == 0 && !bytes.empty()) {
        Respond(request, false, {}, "writeMemory: no RAM there");
        return;
    }
    // No run from an earlier snapshot comes to this memory: the way back
    // starts here now.
    if (written > 0) debugger::EnableTimeTravel(m, true);
    Respond(request, true, {{"offset", 0}, {"bytesWritten", written}});
}

void Adapter::Disassemble(Machine& m, const Json& request) {
    const Json& a = Arguments(request);
    uint32_t base = 0;
    // Unlike memory requests, memoryReference here is a plain processor address, not a view.
    if (!debugger::ParseNumber(Value(a, "memoryReference", std::string()), base)) {
        Respond(request, false, {}, "disassemble: not an address");
        return;
    }
    const debugger::MachineContext context(m);
    const debugger::ByteReader read = [&](uint16_t address) { return context.Peek(address); };
    uint16_t address = uint16_t(base + Value(a, "offset", 0));
    const int offset = Value(a, "instructionOffset", 0);
    const int count = std::clamp(Value(a, "instructionCount", 0), 0, MostInstructions);
    if (offset < 0) {
        // A negative instructionOffset moves the start back by at most as many instructions as
        // will be shown.
        const std::vector<uint16_t> before = debugger::InstructionsBefore(read, address, std::min(-offset, count));
        if (!before.empty()) address = before.front();
    }
    const debugger::AddressNamer namer = debugger::NamerOf(session_.symbols);
    Json instructions = Json::array();
    for (int i = 0; i < count; ++i) {
        const debugger::Instruction instruction = debugger::Disassemble(read, address, namer);
        std::string bytes;
        for (int b = 0; b < instruction.length; ++b) {
            char hex[4];
            // Bytes are uppercase hex separated by spaces, for example "CD 00 40".
            std::snprintf(hex, sizeof hex, b ? " %02X" : "%02X", context.Peek(uint16_t(address + b)));
            bytes += hex;
        }
        Json item = {{"address", Hex(address, 4)}, {"instructionBytes", bytes}, {"instruction", instruction.text}};
        const std::string symbol = session_.symbols.NameOf(address, debugger::SymbolTable::AnyBank, 0);
        if (!symbol.empty()) item["symbol"] = symbol;
        if (const debugger::SourceLine* line = LineStartingAt(address)) {
            item["location"] = SourceOf(*line);
            item["line"] = line->line;
        }
        instructions.push_back(std::move(item));
        // The address wraps at 64K, so a listing near FFFFh continues at 0000h.
        address = uint16_t(address + instruction.length);
    }
    Respond(request, true, {{"instructions", instructions}});
}

// ---- The requests of a launched session ----

Next Adapter::Serve(Machine& m, const Json& request, bool stopped) {
    // Breakpoint, thread and pause requests are served even while the machine runs. The other
    // commands need it stopped. Run is returned only for configurationDone, continue and the three
    // forward steps, End for disconnect and terminate, and Wait for everything else, stepBack
    // included.
    const std::string command = Value(request, "command", std::string());
    const bool running = !stopped;
    if (command == "setBreakpoints") SetBreakpoints(&m, request, running);
    else if (command == "setInstructionBreakpoints") SetInstructionBreakpoints(&m, request, running);
    else if (command == "dataBreakpointInfo") DataBreakpointInfo(request);
    else if (command == "setDataBreakpoints") SetDataBreakpoints(&m, request, running);
    else if (command == "setExceptionBreakpoints") Respond(request, true, {{"breakpoints", Json::array()}});
    else if (command == "threads") Respond(request, true, {{"threads", {{{"id", 1}, {"name", "Z80"}}}}});
    else if (command == "configurationDone") {
        Respond(request, true);
        configured_ = true;
        return Next::Run;
    } else if (command == "disconnect" || command == "terminate") {
        Respond(request, true);
        return Next::End;
    } else if (command == "pause") {
        Respond(request, true);
        // To pause, the machine takes a single step and is re-armed so it stops at the next
        // instruction, where Stopped reports "pause". A pause while stopped only gets its
        // response.
        if (running) {
            pausing_ = true;
            debugger::SetMotion(m, debugger::Motion::StepInto);
            debugger::RequestRearm(m);
        }
    } else if (!stopped) {
        Respond(request, false, {}, command + ": the machine is running (pause it first)");
    } else if (command == "continue") {
        return Resume(m, request, debugger::Motion::Run);
    } else if (command == "next" || command == "stepIn") {
        Step(m, request, command == "stepIn");
        return Next::Run;
    } else if (command == "stepOut") {
        // Any line step is dropped so Stopped does not continue it after the step out.
        lineStep_ = {};
        debugger::SetMotion(m, debugger::Motion::StepOut);
        Respond(request, true);
        return Next::Run;
    } else if (command == "stepBack" || command == "reverseContinue") {
        Back(m, request, command == "stepBack");
    } else if (command == "stackTrace") StackTrace(m, request);
    else if (command == "scopes") Scopes(request);
    else if (command == "variables") Variables(m, request);
    else if (command == "evaluate") Evaluate(m, request);
    else if (command == "readMemory") ReadMemory(m, request);
    else if (command == "writeMemory") WriteMemory(m, request);
    else if (command == "disassemble") Disassemble(m, request);
    else Respond(request, false, {}, command + ": not supported");
    return Next::Wait;
}

void Adapter::Ended(int status) {
    // "exited" carries the status and comes before "terminated".
    Event("exited", {{"exitCode", status}});
    Event("terminated");
}

}  // namespace dap
