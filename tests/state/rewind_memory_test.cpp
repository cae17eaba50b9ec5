// SPDX-License-Identifier: GPL-3.0-or-later
// Rewind's history holds no more of the memory than its budget, whether the
// states pack small (a buffer sized for the worst case would still be held)
// or not at all.
#include <gtest/gtest.h>
#include <malloc.h>

#include <random>

#include "state/rewind.h"
#include "state/state_file.h"

namespace {

// Bytes the allocator has handed out, small blocks and mapped ones alike.
size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A sanitizer's allocator leaves these counts alone.
bool HeapCounted() {
    const size_t before = HeapInUse();
    std::vector<uint8_t> probe(1 << 20, 1);
    return HeapInUse() >= before + probe.size();
}

constexpr int FrameRate = 50;
constexpr size_t Slack = 1 << 20;   // the history's own bookkeeping

}  // namespace

TEST(Rewind, HoldsNoMoreMemoryThanItsBudget) {
    if (!HeapCounted()) GTEST_SKIP() << "the allocator does not count its bytes here (a sanitizer build)";
    // A program that filled 4 MB of RAM: with a pattern, and with noise.
    std::vector<uint8_t> pattern(4 << 20), noise(4 << 20);
    for (size_t i = 0; i < pattern.size(); i++) pattern[i] = uint8_t(i / 4096 * 7);
    std::mt19937 random(3);
    for (uint8_t& byte : noise) byte = uint8_t(random());
    for (const std::vector<uint8_t>* payload : {&pattern, &noise}) {
        RewindHistory h;
        h.seconds = 60;
        h.budget = 16 << 20;
        const size_t before = HeapInUse();
        for (int second = 1; second <= 60; second++)
            KeepSnapshot(h, uint64_t(second) * FrameRate, PackState(*payload, Packing::Quick), FrameRate);
        const size_t held = HeapInUse() - before;
        EXPECT_LE(held, h.budget + Slack) << (payload == &noise ? "noise" : "pattern");
        EXPECT_LE(h.bytes, h.budget);
        EXPECT_GE(h.snapshots.size(), 3u) << "the budget holds a few states even of noise";
        if (payload == &pattern) EXPECT_EQ(h.snapshots.size(), 60u) << "a minute of states that pack small";
    }
}
