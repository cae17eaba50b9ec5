// SPDX-License-Identifier: GPL-3.0-or-later
// The real-time clock and its 52 bytes of battery-backed memory.
//
// An RP5C01 reached through ports B4h (register select) and B5h (data). Block 0
// reads the host's local time; blocks 1-3 are memory, kept in CMOS.ROM.
#pragma once
#include <cstdint>
#include <ctime>

struct Machine;

constexpr int CmosSize = 52;

struct ClockState {
    uint8_t RtcMode = 0;              // register 13; bits 0-1 select the block
    uint8_t CmosMemory[CmosSize] = {};
    bool CmosChanged = false;         // blocks 2 or 3 were written
    // When non-zero the clock shows this moment instead of the host's time.
    time_t TimeOverride = 0;
    // When non-zero the clock runs with emulated time: it shows ClockStart
    // plus the frames run since the machine started, at the frame rate. Runs
    // that must repeat (automation, replays) set it; a state carries both.
    time_t ClockStart = 0;
    uint64_t FramesRun = 0;
};

// The moment the clock shows now, in local time; false when the host
// cannot say.
bool ClockTime(const Machine& m, struct tm& out);

void WriteRtc(Machine& m, uint8_t reg, uint8_t value);
uint8_t ReadRtc(Machine& m, uint8_t reg);

// Fills the clock memory with the values of a clock whose battery ran out.
void SetCmosDefaults(Machine& m);
// Reads CMOS.ROM at machine start; absent or short files give the defaults.
void LoadCmosRom(Machine& m);
// At shutdown: writes the clock memory back when blocks 2 or 3 changed.
// True when nothing had to be written or all 52 bytes were.
bool WriteCmosBack(Machine& m);
