// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/rewind.h"

void KeepSnapshot(RewindHistory& h, uint64_t frame, std::vector<uint8_t> packed, int frameRate) {
    h.bytes += packed.size();
    h.snapshots.push_back({frame, std::move(packed)});
    const uint64_t span = uint64_t(h.seconds) * uint64_t(frameRate);
    while (!h.snapshots.empty() && (h.bytes > h.budget || frame - h.snapshots.front().frame > span)) {
        h.bytes -= h.snapshots.front().packed.size();
        h.snapshots.pop_front();
    }
}

bool StepBack(RewindHistory& h, uint64_t frame, int frameRate, RewindSnapshot& out) {
    const uint64_t recent = uint64_t(frameRate / 2);
    while (!h.snapshots.empty() && frame - h.snapshots.back().frame < recent) {
        h.bytes -= h.snapshots.back().packed.size();
        h.snapshots.pop_back();
    }
    if (h.snapshots.empty()) return false;
    out = std::move(h.snapshots.back());
    h.bytes -= out.packed.size();
    h.snapshots.pop_back();
    return true;
}
