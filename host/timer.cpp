// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdio>

#include "host/host.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "sound/sound.h"

namespace {

constexpr uint32_t ClocksPerTick = 4096;       // the ~291.3 Hz timer step
constexpr uint32_t FrameClock = 1192380;        // frame period = FrameClock / ifreq
constexpr uint32_t ShowInterval = FrameClock / 50;   // unpaced frames shown at 50 Hz
constexpr uint32_t SpeedWindow = 1193182;       // the speed is measured over a second
constexpr unsigned VerboseSpeed = 32;

uint64_t Now(Machine& m) {
    if (!m.platform || !m.platform->Clock) return 0;
    return m.platform->Clock(m.platform->context);
}

// The host time between frames at the chosen speed.
uint32_t FramePeriod(const Machine& m) {
    return uint32_t(uint64_t(FrameClock) * 100 / (uint64_t(m.options.ifreq) * uint64_t(m.options.speed)));
}

// Counts the frame; once a second the speed reached is known (and printed
// with -verbose 32).
void MeasureSpeed(Machine& m, uint32_t now) {
    HostState& h = m.host;
    h.SpeedWindowFrames++;
    const uint32_t elapsed = now - h.SpeedWindowStart;
    if (elapsed < SpeedWindow) return;
    const uint64_t frames = h.SpeedWindowFrames;
    h.MeasuredSpeed = int(frames * 100 * SpeedWindow / (uint64_t(elapsed) * uint64_t(m.options.ifreq)));
    if (m.options.verbose & VerboseSpeed) {
        std::printf("Speed: %llu frames in %.2f s, %d%%\n", static_cast<unsigned long long>(frames),
                    double(elapsed) / SpeedWindow, h.MeasuredSpeed);
        std::fflush(stdout);
    }
    h.SpeedWindowStart = now;
    h.SpeedWindowFrames = 0;
}

// Fast forward and unlimited speed wait for nothing; a frame is shown only
// when the last one shown is a fiftieth of a second old, so that drawing
// does not hold the emulation back.
int UnpacedFrame(Machine& m, uint32_t now) {
    HostState& h = m.host;
    RunTimerTicks(m);
    h.NextFrameTime = now;
    h.LateFrames = 0;
    if (now - h.LastShownTime < ShowInterval) return 0;
    h.LastShownTime = now;
    return 1;
}

}  // namespace

void InstallTimer(Machine& m) {
    m.host.timerOrigin = Now(m);
    m.host.timerTicksDone = 0;
    m.host.timerInstalled = true;
}

void RestoreTimer(Machine& m) {
    m.host.timerInstalled = false;
}

uint32_t TickCount(Machine& m) {
    return uint32_t(Now(m) - m.host.timerOrigin);
}

// The ticks due are counted on the whole clock: on the count modulo 2^32
// they would start again from 0 after an hour and stay behind those done.
void RunTimerTicks(Machine& m) {
    if (!m.host.timerInstalled) return;
    const auto due = uint32_t((Now(m) - m.host.timerOrigin) / ClocksPerTick);
    while (int32_t(due - m.host.timerTicksDone) > 0) {
        m.host.timerTicksDone++;
        m.sound.driver->TimerTick(m);
    }
}

void SetTimerCount(Machine& m, uint32_t tickCount, uint32_t ticksDone) {
    constexpr uint32_t TicksPerSecond = SpeedWindow / ClocksPerTick + 1;
    constexpr uint32_t DueWrap = (1ull << 32) / ClocksPerTick;   // the ticks of 2^32 clocks
    m.host.timerOrigin = Now(m) - tickCount;
    const uint32_t due = tickCount / ClocksPerTick;
    // How far behind, modulo the ticks of the count's wrap: the saving
    // machine may have run for hours.
    uint32_t behind = (due - ticksDone) % DueWrap;
    if (behind >= DueWrap / 2) behind = 0;
    m.host.timerTicksDone = due - std::min(behind, TicksPerSecond);
}

int SyncFrame(Machine& m) {
    if (m.options.sync == 0 || !m.platform || !m.platform->Clock) return 2;
    HostState& h = m.host;
    uint32_t now = TickCount(m);
    MeasureSpeed(m, now);
    if (h.FastForward || m.options.speed <= 0) return UnpacedFrame(m, now);
    const uint32_t period = FramePeriod(m);
    while (int32_t(now - h.NextFrameTime) < 0) {
        if (m.platform && m.platform->WaitUntil)
            m.platform->WaitUntil(m.platform->context, Now(m) + uint32_t(h.NextFrameTime - now));
        now = TickCount(m);
    }
    RunTimerTicks(m);
    h.NextFrameTime += period;
    if (int32_t(h.NextFrameTime - now) > 0) {
        h.LateFrames = 0;
        return 1;
    }
    if (++h.LateFrames > 10) {
        h.NextFrameTime = TickCount(m);
        h.LateFrames = 0;
        return 1;
    }
    return 0;
}

void PaceFrame(Machine& m) {
    m.host.FramePacing = SyncFrame(m);
    PumpKeyboard(m);
}
