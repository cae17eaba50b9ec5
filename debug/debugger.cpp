// SPDX-License-Identifier: GPL-3.0-or-later
#include "debug/debugger.h"

#include <cstdio>
#include <vector>

#include "debug/debug_session.h"
#include "debug/debugger_runtime.h"
#include "debug/disassembler.h"
#include "debug/machine_context.h"
#include "debug/time_travel.h"
#include "machine/cartridge.h"
#include "machine/io_ports.h"
#include "machine/machine.h"

namespace debugger {

// Creates the runtime on first use and returns the same one afterwards. The hooks' own
// RuntimeOf(void*) never creates it, so it relies on RunChecked having called this first.
Runtime& RuntimeOf(DebugSession& s) {
    if (!s.runtime) s.runtime = std::make_unique<Runtime>();
    return *s.runtime;
}

namespace {

// The bit that Arm sets in codeMarks at each breakpoint's address. Before scans the breakpoint
// list only at addresses that carry this bit.
constexpr uint8_t MarkBreak = 1;

// Returns from a routine: RET, RET cc, RETN and RETI (ED 45h and its
// repeats at 4Dh-7Dh).
bool IsReturn(const uint8_t* bytes) {
    // 0xC9 is RET. The mask 0xC7 == 0xC0 takes every RET cc: for example 0xC8 & 0xC7 is 0xC0,
    // which is RET Z. Otherwise ED followed by 45h, 4Dh, ... 7Dh matches.
    if (bytes[0] == 0xC9 || (bytes[0] & 0xC7) == 0xC0) return true;
    return bytes[0] == 0xED && (bytes[1] & 0xC7) == 0x45;
}

// What stepping over runs as a whole: CALL, CALL cc, RST, HALT, and the
// repeating block instructions (LDIR, CPIR, INIR, OTIR and their D forms).
bool RunsAsAWhole(const uint8_t* bytes) {
    const uint8_t op = bytes[0];
    // 0xCD is CALL. (op & 0xC7) == 0xC4 is CALL cc, (op & 0xC7) == 0xC7 is RST (0xFF gives RST
    // 38h), and 0x76 is HALT.
    if (op == 0xCD || (op & 0xC7) == 0xC4 || (op & 0xC7) == 0xC7 || op == 0x76) return true;
    // After ED, the mask 0xF4 keeps B0h-B3h and B8h-BBh, which are the eight repeating forms. For
    // example, BBh & F4h is B0h, but B4h stays B4h and does not match.
    return op == 0xED && (bytes[1] & 0xF4) == 0xB0;
}

}  // namespace


namespace {

// Hit lines go to the session's print function when one is set. Otherwise they go to the standard
// output with a newline.
void Print(DebugSession& s, const std::string& line) {
    if (s.print) {
        s.print(line);
        return;
    }
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

bool Holds(const std::optional<Expression>& condition, const Machine& m) {
    // A missing condition counts as holding. A present one holds when it evaluates to nonzero
    // against the machine's current state.
    return !condition || condition->Evaluate(MachineContext(m)) != 0;
}

// Records why the run ended and returns false, so Before can give its stop answer with a single
// return.
bool Stop(Runtime& rt, StopReason why) {
    rt.stop = why;
    return false;
}

// Whether the motion is done before the instruction at pc.
bool MotionDone(Runtime& rt, const Machine& m, uint16_t pc) {
    // ToPosition compares the processor's instruction count with the target, so it can be done
    // before any instruction of this run. Every other motion needs at least one instruction
    // started since the run resumed.
    if (rt.motion == Motion::ToPosition) return m.cpu.InstructionCount >= rt.argument;
    if (rt.started == 0) return false;
    const uint16_t sp = m.cpu.regs.SP.w;
    switch (rt.motion) {
    case Motion::StepInto: return true;
    // With argument 3, the run stops before the fourth instruction, once three have started.
    case Motion::Instructions: return rt.started >= rt.argument;
    // For a step over, stackLevel is the SP at the start, so a deeper recursive call that reaches
    // the return address does not stop the run. SetMotion's own RunTo sets stackLevel to 0, so any
    // SP passes.
    case Motion::RunTo: return pc == uint16_t(rt.argument) && sp >= rt.stackLevel;
    // lastWasReturn belongs to the instruction just run, so this checks SP after the return has
    // popped its address.
    case Motion::StepOut: return rt.lastWasReturn && sp > rt.stackLevel;
    default: return false;
    }
}

// A position a run that looks back has found, below the one it looks back from.
void Found(TimeTravel& t, uint64_t position, uint16_t pc, StopReason reason) {
    // Positions at or above until are dropped. Later hits overwrite earlier ones, so the last
    // position below until is the one that stays.
    if (position >= t.until) return;
    t.found = true;
    t.position = position;
    t.pc = pc;
    t.reason = reason;
}

// The breakpoints at pc that hold now: a line each (or, looking back, the
// position noted), and whether one stops.
bool BreakpointsHit(DebugSession& s, Runtime& rt, const Machine& m, uint16_t pc) {
    // Every breakpoint that matches prints its line, even after one has already decided to stop.
    // While recording, matches are only noted and never printed or stopped on.
    bool stops = false;
    for (const Breakpoint& b : s.breakpoints) {
        if (b.address != pc) continue;
        // The mark table is indexed by address alone, so the bank is checked here against the
        // segment mapped at pc.
        if (b.bank != SymbolTable::AnyBank && MappedSegment(m, pc) != b.bank) continue;
        if (!Holds(b.condition, m)) continue;
        if (rt.travel.recording) {
            Found(rt.travel, m.cpu.InstructionCount, pc, StopReason::Breakpoint);
            continue;
        }
        Print(s, BreakLine(m, b.where));
        stops = stops || rt.stopsAtHits;
    }
    return stops;
}

// The checked loop's hook before each instruction. The order of the checks matters. A pending
// watchpoint stop is taken first, and a finished motion reports Step before any breakpoint at the
// same pc.
bool Before(void* context, uint16_t pc) {
    Machine& m = *static_cast<Machine*>(context);
    DebugSession& s = *m.debug;
    Runtime& rt = *s.runtime;
    // This is true only on the first call of a run, and only at the PC the run resumed from.
    // resuming is cleared here whatever pc is.
    const bool resumed = rt.resuming && pc == rt.resumePc;
    rt.resuming = false;
    // Set by WatchHit while the previous instruction ran, so the run stops right after the
    // instruction that touched the watched place.
    if (rt.stopPending) {
        rt.stopPending = false;
        return Stop(rt, StopReason::Watchpoint);
    }
    if (rt.travel.recording && rt.travel.everyPosition)
        Found(rt.travel, m.cpu.InstructionCount, pc, StopReason::Step);
    // The condition is tested only until it first holds in the session, and never while recording.
    // Clearing RunFlag also ends the machine's run itself.
    if (s.until && !s.untilHeld && !rt.travel.recording && Holds(s.until, m)) {
        s.untilHeld = true;
        s.heldAtFrame = CurrentFrame(m);
        m.cpu.RunFlag = 0;
        return Stop(rt, StopReason::Until);
    }
    if (rt.motion != Motion::Run && MotionDone(rt, m, pc)) return Stop(rt, StopReason::Step);
    // A run that looks back starts from a snapshot, where no stop was.
    const bool skipBreak = resumed && !rt.travel.recording;
    if ((rt.codeMarks[pc] & MarkBreak) && !skipBreak && BreakpointsHit(s, rt, m, pc))
        return Stop(rt, StopReason::Breakpoint);
    // The bytes are read before this instruction runs, so MotionDone, on the next call, knows
    // whether a return has just finished.
    if (rt.motion == Motion::StepOut) {
        const MachineContext peek(m);
        const uint8_t bytes[2] = {peek.Peek(pc), peek.Peek(uint16_t(pc + 1))};
        rt.lastWasReturn = IsReturn(bytes);
    }
    if (s.trace && s.trace->Wants(CurrentFrame(m))) s.trace->Write(m, CurrentFrame(m), pc);
    // Counts only the instructions let through, which is the count MotionDone tests against.
    ++rt.started;
    return true;
}

void Spent(void* context, uint16_t pc, int32_t cycles) {
    // Arm installs this only when a profile exists, so the profile pointer is set here.
    static_cast<Machine*>(context)->debug->profile->Spent(pc, cycles);
}

std::string WatchLine(const Machine& m, const Watchpoint& w, uint16_t pc, uint32_t address, uint8_t value) {
    char line[64];
    // The width of the hex address follows the kind: 5 digits for VRAM, 2 for ports (port BFh
    // prints at=BF), 4 for memory.
    const int digits = w.kind == WatchKind::Vram ? 5 : w.kind == WatchKind::In || w.kind == WatchKind::Out ? 2 : 4;
    std::snprintf(line, sizeof line, " frame %llu PC=%04X at=%0*X value=%02X", (unsigned long long)CurrentFrame(m), pc,
                  digits, address, value);
    return "watch " + w.spec + line;
}

// Ranges are inclusive of both from and to. Every watchpoint that matches prints a line.
void WatchHit(Machine& m, WatchKind kind, uint32_t address, uint8_t value) {
    DebugSession& s = *m.debug;
    Runtime& rt = *s.runtime;
    for (const Watchpoint& w : s.watchpoints) {
        if (w.kind != kind || address < w.from || address > w.to || !Holds(w.condition, m)) continue;
        if (rt.travel.recording) {
            // The instruction is under way: the run stops after it, where
            // the count already holds it.
            if (!rt.travel.everyPosition)
                Found(rt.travel, m.cpu.InstructionCount, m.cpu.CheckedPc, StopReason::Watchpoint);
            continue;
        }
        Print(s, WatchLine(m, w, m.cpu.CheckedPc, address, value));
        // The stop is deferred to the next Before call. Setting check.every makes the loop call
        // Before for that next instruction even where no breakpoint mark is.
        if (rt.stopsAtHits) {
            rt.stopPending = true;
            rt.check.every = true;
        }
    }
}

void MemoryWatchHit(void* context, Z80Access access, uint16_t address, uint8_t value) {
    // The processor's read or write access chooses the watch kind. Memory addresses are 16-bit.
    WatchHit(*static_cast<Machine*>(context), access == AccessRead ? WatchKind::Read : WatchKind::Write, address,
             value);
}

// The bus's port entries, wrapped while the ports are watched: the port's
// own entry first, then the watch.
constexpr uint8_t MarkIn = 1, MarkOut = 2;

// This overload does not create the runtime. Only hooks that Arm installed call it, and by then
// RunChecked has made the runtime.
Runtime& RuntimeOf(void* context) {
    return *static_cast<Machine*>(context)->debug->runtime;
}

void PortNoted(void* context, uint8_t mark, uint8_t port, uint8_t value) {
    // The direction bit is tested, so a port watched only for input is not reported when it is
    // written.
    if (RuntimeOf(context).portMarks[port] & mark)
        WatchHit(*static_cast<Machine*>(context), mark == MarkIn ? WatchKind::In : WatchKind::Out, port, value);
}

uint8_t WatchedIn(void* context, uint16_t port) {
    // The saved entry runs first, so the watch sees the value actually read. The port is cut to
    // its low byte: port 12BFh is noted as BFh.
    const uint8_t value = RuntimeOf(context).plainBus.InPort(context, port);
    PortNoted(context, MarkIn, uint8_t(port), value);
    return value;
}

void WatchedOut(void* context, uint16_t port, uint8_t value) {
    RuntimeOf(context).plainBus.OutPort(context, port, value);
    PortNoted(context, MarkOut, uint8_t(port), value);
}

template <int Direct>
uint8_t WatchedDirectIn(void* context) {
    const Z80Bus& plain = RuntimeOf(context).plainBus;
    const uint8_t value = plain.DirectIn[Direct](context);
    // A direct entry serves port DirectPortBase plus its slot index.
    PortNoted(context, MarkIn, uint8_t(plain.DirectPortBase + Direct), value);
    return value;
}

template <int Direct>
void WatchedDirectOut(void* context, uint8_t value) {
    const Z80Bus& plain = RuntimeOf(context).plainBus;
    plain.DirectOut[Direct](context, value);
    PortNoted(context, MarkOut, uint8_t(plain.DirectPortBase + Direct), value);
}

void WatchPorts(Runtime& rt, Z80Bus& bus) {
    // The assertion keeps these four direct assignments covering every direct slot.
    static_assert(Z80Bus::MaxDirectPorts == 2);
    // The original entries are saved before they are replaced, so each wrapper can call the port's
    // own entry.
    rt.plainBus = bus;
    bus.InPort = WatchedIn;
    bus.OutPort = WatchedOut;
    bus.DirectIn[0] = WatchedDirectIn<0>;
    bus.DirectIn[1] = WatchedDirectIn<1>;
    bus.DirectOut[0] = WatchedDirectOut<0>;
    bus.DirectOut[1] = WatchedDirectOut<1>;
}

void UnwatchPorts(Runtime& rt, Z80Bus& bus) {
    bus.InPort = rt.plainBus.InPort;
    bus.OutPort = rt.plainBus.OutPort;
    for (int i = 0; i < Z80Bus::MaxDirectPorts; ++i) {
        bus.DirectIn[i] = rt.plainBus.DirectIn[i];
        bus.DirectOut[i] = rt.plainBus.DirectOut[i];
    }
}

void VramWritten(void* context, uint32_t address, uint8_t value) {
    WatchHit(*static_cast<Machine*>(context), WatchKind::Vram, address, value);
}

// The marks and hooks of the session's breakpoints and watchpoints, anew
// for each run (the window changes them between runs).
void Arm(Runtime& rt, DebugSession& s, Machine& m) {
    // All three mark tables are cleared first, so breakpoints and watchpoints removed since the
    // last run leave no marks behind.
    std::fill(rt.codeMarks.begin(), rt.codeMarks.end(), 0);
    std::fill(rt.memoryMarks.begin(), rt.memoryMarks.end(), 0);
    std::fill(rt.portMarks.begin(), rt.portMarks.end(), 0);
    for (const Breakpoint& b : s.breakpoints) rt.codeMarks[b.address] |= MarkBreak;
    bool memory = false, ports = false, vram = false;
    for (const Watchpoint& w : s.watchpoints) {
        // A watchpoint kind whose mark is 0 marks no table; it is served by the VRAM hook instead.
        constexpr uint8_t marks[] = {AccessRead, AccessWrite, MarkIn, MarkOut, 0};
        const uint8_t mark = marks[int(w.kind)];
        const bool port = w.kind == WatchKind::In || w.kind == WatchKind::Out;
        std::vector<uint8_t>& table = port ? rt.portMarks : rt.memoryMarks;
        vram |= w.kind == WatchKind::Vram;
        ports |= port;
        memory |= mark && !port;
        // The loop stops at the table's size: 256 for ports, 65536 for memory. For example, a
        // watch from C000h to C0FFh marks 256 entries.
        for (uint32_t a = w.from; mark && a <= w.to && a < table.size(); ++a) table[a] |= mark;
    }
    // every is true when the trace, the profile, the until condition or a motion needs every
    // instruction seen. Otherwise Before runs only at marked addresses.
    rt.check = Z80Check{rt.codeMarks.data(), bool(s.trace || s.profile || s.until || rt.motion != Motion::Run),
                        &m, Before, s.profile ? Spent : nullptr};
    rt.watch = Z80Watch{rt.memoryMarks.data(), &m, MemoryWatchHit};
    rt.vram = VramWatch{&m, VramWritten};
    // Each hook is installed only when a watchpoint of its kind exists.
    m.cpu.Watch = memory ? &rt.watch : nullptr;
    SetVramWatch(m, vram ? &rt.vram : nullptr);
    rt.portsWatched = ports;
    if (ports) WatchPorts(rt, m.cpu.bus);
}

void Disarm(Runtime& rt, Machine& m) {
    // The port entries are restored only if they were wrapped, and the flag is cleared so a second
    // Disarm changes nothing.
    if (rt.portsWatched) UnwatchPorts(rt, m.cpu.bus);
    rt.portsWatched = false;
    m.cpu.Watch = nullptr;
    SetVramWatch(m, nullptr);
}

}  // namespace

const char* StopReasonName(StopReason reason) {
    // The names follow the order of StopReason, so the value of a reason indexes its name
    // directly.
    constexpr const char* Names[] = {"stopped", "breakpoint", "watchpoint", "step", "until"};
    return Names[int(reason)];
}

bool NeedsCheckedRun(const DebugSession& s) {
    // A motion counts only once a runtime exists; until then the motion is Run.
    return !s.breakpoints.empty() || !s.watchpoints.empty() || s.trace || s.profile || s.until ||
           (s.runtime && s.runtime->motion != Motion::Run);
}

// Arms the hooks, resets the stop reason and the count, notes the resume PC so its breakpoint is
// passed over, runs the slices, and then removes the hooks again.
void RunChecked(Machine& m, Z80SliceEnd sliceEnd, void* context, Z80SkipQuietSlices skipQuiet) {
    DebugSession& s = *m.debug;
    Runtime& rt = RuntimeOf(s);
    Arm(rt, s, m);
    rt.stop = StopReason::None;
    rt.started = 0;
    rt.resuming = true;
    rt.resumePc = m.cpu.regs.PC.w;
    RunSlicesChecked(m.cpu, sliceEnd, context, rt.check, skipQuiet);
    Disarm(rt, m);
}

void CheckSliceEnd(Machine& m) {
    DebugSession& s = *m.debug;
    if (!s.runtime) return;
    Runtime& rt = *s.runtime;
    // A snapshot for going back in time is kept at each slice end while time travel is enabled.
    if (rt.travel.enabled) KeepTimeSnapshot(m);
    if (rt.motion != Motion::Frames) return;
    // argument holds an absolute frame count that SetMotion computed, so the run ends once
    // FrameEvents reaches it.
    if (m.host.FrameEvents < rt.argument) return;
    rt.stop = StopReason::Step;
    m.cpu.RunFlag = 0;
}

void SetMotion(Machine& m, Motion motion, uint64_t argument) {
    Runtime& rt = RuntimeOf(*m.debug);
    const uint16_t pc = m.cpu.regs.PC.w;
    const MachineContext peek(m);
    uint8_t bytes[MaxInstructionLength];
    // The bytes at PC are read through MachineContext with 16-bit wrap, so a step over can measure
    // the instruction.
    for (int i = 0; i < MaxInstructionLength; ++i) bytes[i] = peek.Peek(uint16_t(pc + i));
    rt.stackLevel = m.cpu.regs.SP.w;
    rt.motion = motion;
    rt.argument = argument;
    if (motion == Motion::StepOver) {
        // A CALL at 1234h that is 3 bytes long becomes RunTo 1237h, with stackLevel set to the SP
        // now. Any instruction that does not run as a whole is a single StepInto.
        rt.motion = RunsAsAWhole(bytes) ? Motion::RunTo : Motion::StepInto;
        rt.argument = uint16_t(pc + InstructionLength(bytes));
    } else if (motion == Motion::RunTo) {
        rt.stackLevel = 0;
    } else if (motion == Motion::Frames) {
        // With FrameEvents at 10 and an argument of 2, the target becomes 12.
        rt.argument = m.host.FrameEvents + argument;
    }
}

void RequestRearm(Machine& m) {
    // Only a running machine (RunFlag 1) is told to return at the end of this slice. Any other
    // value is left as it is.
    if (m.cpu.RunFlag == 1) m.cpu.RunFlag = RunReturn;
}

StopReason LastStop(const DebugSession& s) {
    return s.runtime ? s.runtime->stop : StopReason::None;
}

void SetStopsAtHits(DebugSession& s, bool stops) {
    RuntimeOf(s).stopsAtHits = stops;
}

uint64_t CurrentFrame(const Machine& m) {
    // FrameEvents counts the frames that have ended, so while none has ended the machine is in
    // frame 1.
    return m.host.FrameEvents + 1;
}

std::string BreakLine(const Machine& m, const std::string& where) {
    const Z80Cpu& c = m.cpu.regs;
    char line[128];
    std::snprintf(line, sizeof line, " frame %llu PC=%04X AF=%04X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X SP=%04X",
                  (unsigned long long)CurrentFrame(m), c.PC.w, c.AF.w, c.BC.w, c.DE.w, c.HL.w, c.IX.w, c.IY.w, c.SP.w);
    return "break " + where + line;
}

}  // namespace debugger

// Here, where the runtime is whole.
DebugSession::DebugSession() = default;
DebugSession::~DebugSession() = default;
