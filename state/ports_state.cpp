// SPDX-License-Identifier: GPL-3.0-or-later
// The I/O ports' latches and registers, the clock chip, and the host's side of
// the keyboard and the timer as far as the emulation sees them: the keys held,
// the latch that keeps short taps, and the phase of the ~291 Hz timer that
// steps the sound envelopes.
#include "host/host.h"
#include "machine/machine.h"
#include "state/serializers.h"

void SerializePorts(StateArchive& a, Machine& m) {
    IoState& io = m.io;
    a.Begin("IO  ", 1);
    a.Field(io.KeyMatrix);
    a.Field(io.JoyState);
    a.Field(io.PpiPortC);
    a.Field(io.PpiControl);
    a.Ranged(io.PsgLatch, 0, 15);
    a.Field(io.PsgRegisters);
    a.Field(io.FmLatch);
    a.Ranged(io.RtcLatch, 0, 15);
    a.Field(io.SerialMode);
    a.End();

    ClockState& c = m.clock;
    a.Begin("RTC ", 1);
    a.Field(c.RtcMode);
    a.Field(c.CmosMemory);
    a.Field(c.CmosChanged);
    a.Field(c.ClockStart);
    a.Field(c.FramesRun);
    a.End();
}

void SerializeHost(StateArchive& a, Machine& m) {
    HostState& h = m.host;
    a.Begin("HOST", 1);
    for (uint8_t& held : h.KeyState) a.Ranged(held, 0, 1);
    a.Ranged(h.ExtendedPrefix, 0, 1);
    a.Field(h.KeyUnread);
    a.Field(h.KeyReleaseHeld);
    a.Field(h.KeyRowReads);
    a.Field(h.KeyRowReadsSettled);
    // The joystick as the host took it up: whether it answers, its rest position.
    a.Field(h.joystickPresent);
    a.Field(h.JoyCentreX);
    a.Field(h.JoyCentreY);
    // The timer's phase: where the count stands, relative to now.
    const uint32_t now = TickCount(m);
    uint32_t ticks = now;
    a.Field(ticks);
    a.Field(h.timerTicksDone);
    int32_t nextFrame = int32_t(h.NextFrameTime - now);
    a.Field(nextFrame);
    a.Field(h.LateFrames);
    if (a.Loading()) {
        SetTimerCount(m, ticks, h.timerTicksDone);
        h.NextFrameTime = ticks + uint32_t(nextFrame);
    }
    a.End();
}
