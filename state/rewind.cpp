// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/rewind.h"

namespace {

// What a snapshot holds of the memory: its buffer as allocated, not only
// the bytes used.
size_t Held(const RewindSnapshot& s) {
    return s.packed.capacity() + sizeof s;
}

}  // namespace

void KeepSnapshot(RewindHistory& h, uint64_t frame, std::vector<uint8_t> packed, int frameRate) {
    packed.shrink_to_fit();
    h.snapshots.push_back({frame, std::move(packed)});
    h.bytes += Held(h.snapshots.back());
    const uint64_t span = uint64_t(h.seconds) * uint64_t(frameRate);
    while (!h.snapshots.empty() && (h.bytes > h.budget || frame - h.snapshots.front().frame > span)) {
        h.bytes -= Held(h.snapshots.front());
        h.snapshots.pop_front();
    }
}

bool StepBack(RewindHistory& h, uint64_t frame, int frameRate, RewindSnapshot& out) {
    const uint64_t recent = uint64_t(frameRate / 2);
    while (!h.snapshots.empty() && frame - h.snapshots.back().frame < recent) {
        h.bytes -= Held(h.snapshots.back());
        h.snapshots.pop_back();
    }
    if (h.snapshots.empty()) return false;
    h.bytes -= Held(h.snapshots.back());
    out = std::move(h.snapshots.back());
    h.snapshots.pop_back();
    return true;
}
