// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <string>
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

// The speed setting stretches or shrinks the frame period.
TEST(FrameSync, TheSpeedSettingScalesTheFramePeriod) {
    struct Case {
        int speed;
        uint64_t fiftyFrames;   // host time that 50 frames take (the 50th waits for its due time)
    } cases[] = {{100, 49u * 23847u}, {200, 49u * 11923u}, {50, 49u * 47695u}, {1000, 49u * 2384u}};
    for (const Case& c : cases) {
        Paced p;
        p.m->options.speed = c.speed;
        for (int i = 0; i < 50; i++) SyncFrame(*p.m);
        EXPECT_EQ(p.clock.now, c.fiftyFrames) << c.speed;
    }
}

// Fast forward (or unlimited speed) waits for nothing and shows a frame
// only when the last one shown is a fiftieth of a second old; released, the
// frames are paced again from where the host time stands.
TEST(FrameSync, FastForwardRunsUnpacedAndShowsFiftyFramesASecond) {
    for (bool unlimited : {false, true}) {
        Paced p;
        if (unlimited) p.m->options.speed = 0;
        else p.m->host.FastForward = 1;
        int shown = 0;
        for (int i = 0; i < 1000; i++) {   // a host that runs a frame in a tenth of its period
            p.clock.now += 2385;
            shown += SyncFrame(*p.m);
        }
        EXPECT_EQ(p.clock.waits, 0) << unlimited;
        EXPECT_NEAR(shown, 100, 1) << "two seconds of host time, fifty shown each";
        if (unlimited) continue;
        p.m->host.FastForward = 0;
        const uint64_t released = p.clock.now;
        for (int i = 0; i < 50; i++) EXPECT_EQ(SyncFrame(*p.m), 1);
        EXPECT_EQ(p.clock.now - released, 49u * 23847u) << "no frames owed from the fast part";
    }
}

// The speed reached is measured over each second of host time; -verbose 32
// prints it.
TEST(FrameSync, TheSpeedReachedIsMeasuredEverySecond) {
    Paced p;
    p.m->host.FastForward = 1;
    p.m->options.verbose = 32;
    testing::internal::CaptureStdout();
    for (int i = 0; i < 1500; i++) {   // 600 frames a second: twelve times real time
        p.clock.now += 1193182 / 600;
        SyncFrame(*p.m);
    }
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NEAR(p.m->host.MeasuredSpeed, 1200, 2);
    EXPECT_EQ(said.rfind("Speed: ", 0), 0u) << said;
    EXPECT_NE(said.find(" frames in 1.00 s, 1200%\n"), std::string::npos) << said;
}

namespace {

int timerTicks = 0;
void CountTimerTick(Machine&) { ++timerTicks; }

}  // namespace

// The ~291 Hz timer drives the PC cards' envelopes: it keeps its rate past
// the hour after which the count of clocks modulo 2^32 starts again.
TEST(FrameSync, TheTimerTicksOnPastTheClockCountsWrap) {
    Paced p;
    SoundDriver driver = *p.m->sound.driver;
    driver.TimerTick = CountTimerTick;
    p.m->sound.driver = &driver;
    timerTicks = 0;
    constexpr uint64_t Frame = 23864, Frames = 2 * 50 * 3600;   // two hours
    for (uint64_t i = 0; i < Frames; i++) {
        p.clock.now += Frame;
        RunTimerTicks(*p.m);
    }
    EXPECT_EQ(uint64_t(timerTicks), Frames * Frame / 4096);
}
