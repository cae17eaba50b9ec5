// SPDX-License-Identifier: GPL-3.0-or-later
// The debugger's own state of a run: the marks and hooks it armed, the
// motion under way, why it stopped, and the snapshots for going back.
// Internal to the debugger.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "cpu/z80.h"
#include "debug/debug_session.h"
#include "debug/debugger.h"
#include "video/vdp.h"

namespace debugger {

struct TimeSnapshot {
    uint64_t instructions = 0;   // the processor's count of instructions there
    uint64_t frames = 0;         // the host's count of frames there
    std::vector<uint8_t> state;
};

struct TimeTravel {
    bool enabled = false;
    std::deque<TimeSnapshot> snapshots;
    uint64_t lastFrame = UINT64_MAX;
    // While a run from a snapshot looks back: the positions it finds (the
    // count of instructions before an instruction), kept only below until.
    bool recording = false;
    bool everyPosition = false;   // every instruction's, not only the hits'
    uint64_t until = 0;
    bool found = false;
    uint64_t position = 0;
    uint16_t pc = 0;              // the instruction of the last hit
    StopReason reason = StopReason::None;
};

struct Runtime {
    std::vector<uint8_t> codeMarks = std::vector<uint8_t>(0x10000);
    std::vector<uint8_t> memoryMarks = std::vector<uint8_t>(0x10000);
    std::vector<uint8_t> portMarks = std::vector<uint8_t>(0x100);
    Z80Check check;
    Z80Watch watch;
    VramWatch vram;
    Z80Bus plainBus;   // the bus's port entries while the ports are watched
    bool portsWatched = false;
    Motion motion = Motion::Run;
    uint64_t argument = 0;
    uint16_t stackLevel = 0;   // SP when stepping over or out began
    uint64_t started = 0;      // instructions started since the run resumed
    bool resuming = false;
    uint16_t resumePc = 0;
    bool lastWasReturn = false;
    bool stopPending = false;
    bool stopsAtHits = false;
    StopReason stop = StopReason::None;
    // Going back in time (debug/time_travel.h): the snapshots, and while a
    // run from one of them looks for the last position before `until`,
    // what it found.
    TimeTravel travel;
};

Runtime& RuntimeOf(DebugSession& s);

}  // namespace debugger
