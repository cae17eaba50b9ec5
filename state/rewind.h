// SPDX-License-Identifier: GPL-3.0-or-later
// Rewind: a state kept every second of the last minute, compressed in memory
// within a fixed budget; a step back loads the newest one that is at least
// half a second old and forgets the newer ones.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

struct RewindSnapshot {
    uint64_t frame = 0;              // the host's frame count when it was taken
    std::vector<uint8_t> packed;     // the state, compressed
};

struct RewindHistory {
    int seconds = 0;                 // 0: no rewind
    size_t budget = 48u << 20;       // memory of all snapshots together
    size_t bytes = 0;                // the memory they hold now
    std::deque<RewindSnapshot> snapshots;
};

// Keeps a snapshot, dropping the oldest ones beyond the time or the budget.
void KeepSnapshot(RewindHistory& h, uint64_t frame, std::vector<uint8_t> packed, int frameRate);
// The snapshot a step back at `frame` returns to, taken out of the history
// with every newer one; false when there is none.
bool StepBack(RewindHistory& h, uint64_t frame, int frameRate, RewindSnapshot& out);
