// SPDX-License-Identifier: GPL-3.0-or-later
// Going back in time. While it is on, the debugger keeps a snapshot of the
// machine every second of the last minute (and one at the start). A step
// back or a reverse continue runs the machine again, deterministically,
// from the nearest snapshot before now, noting where the instruction before
// now (or the last hit of a breakpoint or watchpoint) began, then runs from
// that snapshot once more up to there: the machine stands where a forward
// run stood, with the same registers, memory and frame. A run that reads
// input the machine cannot replay (a live keyboard) may come out otherwise;
// automation, replays and an editor's session read none of their own.
#pragma once
#include <cstdint>
#include <string>

#include "debug/debugger.h"

struct Machine;

namespace debugger {

constexpr int SnapshotFrames = 50;
constexpr size_t MostSnapshots = 61;

// Turns the snapshots on (taking the first at once) or off (dropping them).
void EnableTimeTravel(Machine& m, bool enabled);
// At a slice end: the snapshot of this second, once.
void KeepTimeSnapshot(Machine& m);
// Whether the machine runs again from a snapshot now (the host's frame
// hooks should leave it alone).
bool Travelling(const DebugSession& s);

// The outcome of a step back or a reverse continue: where it stopped
// (LastStop tells why: Step, Breakpoint or Watchpoint) and, for a
// breakpoint or watchpoint, the instruction that hit it.
struct TravelResult {
    bool moved = false;   // false: nothing earlier within the snapshots (the machine stays)
    uint16_t hitPc = 0;
};

// To the start of the instruction before the one the machine stands at.
TravelResult StepBack(Machine& m, std::string& error);
// To the last hit before now of a breakpoint or watchpoint of the session:
// before the breakpoint's instruction, or just after the instruction whose
// access the watchpoint saw.
TravelResult ReverseContinue(Machine& m, std::string& error);

}  // namespace debugger
