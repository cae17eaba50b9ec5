// SPDX-License-Identifier: GPL-3.0-or-later
// The debugger at work on a running machine. While a session has nothing
// that needs each instruction seen, the machine runs its fast run loop and
// the debugger costs one test per slice end. Otherwise the machine runs the
// checked run loop: a per-address mark table tells which instructions have a
// breakpoint; watchpoints are the processor's and the VDP's watch hooks,
// set only for the checked run; the trace, the profile, --until and the
// steps see every instruction.
//
// Stepping: a motion says how the next run goes on, and the run returns
// (RunMachineCpu returns) when it is done, at a breakpoint that stops, or at
// a watchpoint that stops. A run that resumes from a stop runs the
// instruction it stopped before, whatever mark it has.
#pragma once
#include <cstdint>
#include <string>

#include "cpu/z80.h"

struct Machine;
struct DebugSession;

namespace debugger {

enum class Motion : uint8_t {
    Run,            // until a breakpoint or watchpoint that stops
    StepInto,       // one instruction
    StepOver,       // one instruction, a CALL, RST or repeating block instruction as a whole
    StepOut,        // until the current routine has returned
    RunTo,          // until the program counter reaches an address
    Instructions,   // N instructions
    Frames,         // until N frames have ended
    ToPosition,     // until the count of instructions reaches N (going back in time)
};

enum class StopReason : uint8_t { None, Breakpoint, Watchpoint, Step, Until };
// "stopped", "breakpoint", "watchpoint", "step", "until".
const char* StopReasonName(StopReason reason);

// Whether the session's run needs the checked run loop.
bool NeedsCheckedRun(const DebugSession& s);
// The processor's run through the checked loop (RunMachineCpu calls it).
void RunChecked(Machine& m, Z80SliceEnd sliceEnd, void* context, Z80SkipQuietSlices skipQuiet);
// At each slice end of a run with a session.
void CheckSliceEnd(Machine& m);

// How the next run goes on: argument is the address of RunTo, the count of
// Instructions and Frames. Stepping over or out takes the machine's state now.
void SetMotion(Machine& m, Motion motion, uint64_t argument = 0);
// Why the last run returned (None: the machine's own reasons, as the end of
// the run).
StopReason LastStop(const DebugSession& s);
// After the session's breakpoints, watchpoints or motion changed while the
// machine runs: the run loop returns at the end of this slice and the run
// goes on with them (through the checked loop if they need it).
void RequestRearm(Machine& m);
// Whether breakpoints and watchpoints stop the run (the window, an editor)
// or only print their line and let it go on (tavo-headless).
void SetStopsAtHits(DebugSession& s, bool stops);

// The frame the machine is in, counted from 1, as the lines show it.
uint64_t CurrentFrame(const Machine& m);
// "break WHERE frame F PC=XXXX AF=XXXX BC=XXXX DE=XXXX HL=XXXX IX=XXXX IY=XXXX SP=XXXX"
std::string BreakLine(const Machine& m, const std::string& where);

}  // namespace debugger
