// SPDX-License-Identifier: GPL-3.0-or-later
#include "debug/time_travel.h"

#include "debug/debugger_runtime.h"
#include "machine/bus.h"
#include "machine/machine.h"
#include "state/machine_state.h"
#include "state/replay.h"

namespace debugger {

namespace {

TimeSnapshot SnapshotNow(Machine& m) {
    return {m.cpu.InstructionCount, m.host.FrameEvents, SaveMachineState(m)};
}

bool Restore(Machine& m, const TimeSnapshot& snapshot, std::string& error) {
    if (!LoadMachineState(m, snapshot.state.data(), snapshot.state.size(), error)) return false;
    m.host.FrameEvents = snapshot.frames;
    SetReplayBack(m);
    return true;
}

// The runs again go as fast as the host can (a window paces its frames
// otherwise); the pacing comes back with the run that goes on.
struct Unpaced {
    Machine& m;
    int sync;
    explicit Unpaced(Machine& machine) : m(machine), sync(machine.options.sync) {}
    ~Unpaced() { m.options.sync = sync; }
};

// Runs from a snapshot until the count of instructions reaches target.
bool RunTo(Machine& m, Runtime& rt, const TimeSnapshot& from, uint64_t target, std::string& error) {
    if (!Restore(m, from, error)) return false;
    m.options.sync = 0;
    rt.motion = Motion::ToPosition;
    rt.argument = target;
    RunMachineCpu(m, QuietSlices::Passed);
    rt.motion = Motion::Run;
    if (m.cpu.InstructionCount == target) return true;
    error = "the run again from the snapshot did not reach the same place";
    return false;
}

// Looks back from now through the snapshots, the newest first, for the last
// position noted (every instruction's, or only the hits').
TravelResult LookBack(Machine& m, bool everyPosition, std::string& error) {
    Runtime& rt = RuntimeOf(*m.debug);
    TimeTravel& t = rt.travel;
    TravelResult result;
    const Unpaced unpaced(m);
    const TimeSnapshot here = SnapshotNow(m);
    uint64_t end = here.instructions;   // the searched part runs from here on
    for (size_t i = t.snapshots.size(); i-- > 0;) {
        const TimeSnapshot& from = t.snapshots[i];
        if (from.instructions >= end) continue;
        // Both runs from the snapshot see the hits without a line or a
        // stop; the second notes nothing (until 0) and ends where the first
        // found the last one.
        t.recording = true;
        t.everyPosition = everyPosition;
        t.until = here.instructions;
        t.found = false;
        bool ran = RunTo(m, rt, from, end, error);
        const TimeTravel found = t;
        t.until = 0;
        if (ran && found.found) ran = RunTo(m, rt, from, found.position, error);
        t.recording = false;
        if (!ran) break;
        if (found.found) {
            rt.stop = found.reason;
            result.moved = true;
            result.hitPc = found.pc;
            return result;
        }
        end = from.instructions;
    }
    // Nothing earlier, or a failure: the machine as it stood.
    std::string restoreError;
    if (!Restore(m, here, restoreError) && error.empty()) error = restoreError;
    rt.stop = StopReason::None;
    return result;
}

}  // namespace

void EnableTimeTravel(Machine& m, bool enabled) {
    TimeTravel& t = RuntimeOf(*m.debug).travel;
    t.enabled = enabled;
    t.snapshots.clear();
    t.lastFrame = UINT64_MAX;
    if (enabled) {
        t.snapshots.push_back(SnapshotNow(m));
        t.lastFrame = m.host.FrameEvents;
    }
}

void KeepTimeSnapshot(Machine& m) {
    Runtime& rt = RuntimeOf(*m.debug);
    TimeTravel& t = rt.travel;
    const uint64_t frame = m.host.FrameEvents;
    if (t.recording || rt.motion == Motion::ToPosition || frame == t.lastFrame || frame % SnapshotFrames != 0)
        return;
    t.lastFrame = frame;
    TimeSnapshot now = SnapshotNow(m);
    // After a way back, the snapshots past here are of a future run again.
    while (!t.snapshots.empty() && t.snapshots.back().instructions >= now.instructions) t.snapshots.pop_back();
    t.snapshots.push_back(std::move(now));
    while (t.snapshots.size() > MostSnapshots) t.snapshots.pop_front();
}

bool Travelling(const DebugSession& s) {
    return s.runtime && s.runtime->motion == Motion::ToPosition;
}

TravelResult StepBack(Machine& m, std::string& error) {
    return LookBack(m, true, error);
}

TravelResult ReverseContinue(Machine& m, std::string& error) {
    return LookBack(m, false, error);
}

}  // namespace debugger
