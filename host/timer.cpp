#include "host/host.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "sound/sound.h"

namespace {

constexpr uint32_t ClocksPerTick = 4096;       // the ~291.3 Hz timer step
constexpr uint32_t FrameClock = 1192380;        // frame period = FrameClock / ifreq

uint64_t Now(Machine& m) {
    if (!m.platform || !m.platform->Clock) return 0;
    return m.platform->Clock(m.platform->context);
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

void RunTimerTicks(Machine& m) {
    if (!m.host.timerInstalled) return;
    uint32_t due = TickCount(m) / ClocksPerTick;
    while (int32_t(due - m.host.timerTicksDone) > 0) {
        m.host.timerTicksDone++;
        m.sound.driver->TimerTick(m);
    }
}

int SyncFrame(Machine& m) {
    if (m.options.sync == 0 || !m.platform || !m.platform->Clock) return 2;
    HostState& h = m.host;
    uint32_t period = FrameClock / uint32_t(m.options.ifreq);
    uint32_t now = TickCount(m);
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
