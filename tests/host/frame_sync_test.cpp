#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/host.h"
#include "machine/machine.h"
#include "platform/platform.h"

namespace {

// A host clock that only moves when the test says, or when the emulation waits.
struct FakeClock {
    uint64_t now = 0;
    int waits = 0;
};

uint64_t Read(void* c) { return static_cast<FakeClock*>(c)->now; }
void Wait(void* c, uint64_t t) {
    auto* clock = static_cast<FakeClock*>(c);
    clock->waits++;
    if (t > clock->now) clock->now = t;
}

struct Paced {
    FakeClock clock;
    Platform platform;
    std::unique_ptr<Machine> m = std::make_unique<Machine>();
    explicit Paced(uint64_t start = 0) {
        clock.now = start;
        platform.context = &clock;
        platform.Clock = Read;
        platform.WaitUntil = Wait;
        m->platform = &platform;
        InstallTimer(*m);
        m->host.NextFrameTime = TickCount(*m);
    }
};

}  // namespace

TEST(FrameSync, FastHostIsHeldToTheFrameRate) {
    for (uint64_t start : {uint64_t(0), uint64_t(0xFFFFF000u)}) {   // also across the 2^32 wrap
        Paced p(start);
        uint64_t first = p.clock.now;
        for (int i = 0; i < 50; i++) EXPECT_EQ(SyncFrame(*p.m), 1);
        // The 50th frame waits for the due time of frame 49.
        EXPECT_EQ(p.clock.now - first, 49u * 23847u);
    }
}

TEST(FrameSync, SlowHostSkipsTenFramesThenRestarts) {
    Paced p;
    std::vector<int> results;
    for (int i = 0; i < 23; i++) {
        p.clock.now += 30000;   // every frame takes longer than its period
        results.push_back(SyncFrame(*p.m));
    }
    std::vector<int> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    EXPECT_EQ(results, expected);
    EXPECT_EQ(p.clock.waits, 0);
}

TEST(FrameSync, NoSynchronisationNeverWaits) {
    Paced p;
    p.m->options.sync = 0;
    EXPECT_EQ(SyncFrame(*p.m), 2);
    EXPECT_EQ(p.clock.waits, 0);
    EXPECT_EQ(p.clock.now, 0u);
}
