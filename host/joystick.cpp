// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/host.h"
#include "machine/machine.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t CountTimeout = 10000;   // the game port's poll limit: no answer
constexpr uint8_t AtRest = 0x7F;
constexpr uint8_t Up = 0x01, Down = 0x02, Left = 0x04, Right = 0x08;
constexpr uint8_t TriggerA = 0x10, TriggerB = 0x20;
constexpr uint8_t FirstButton = 0x10, SecondButton = 0x20;   // port 201h, low while held

// Both axis counts and the button bits; false when the joystick did not
// answer (a count timed out).
bool JoystickCounts(Machine& m, uint32_t& x, uint32_t& y, uint8_t& buttons) {
    Platform* p = m.platform;
    x = y = CountTimeout;
    buttons = 0xFF;
    if (m.state.replay) {
        ReplayGamePort(m, x, y, buttons);
    } else {
        if (!p || !p->ReadGamePort) return false;
        p->ReadGamePort(p->context, &x, &y, &buttons);
        if (m.state.recording) RecordGamePort(m, x, y, buttons);
    }
    return x < CountTimeout && y < CountTimeout;
}

void Calibrate(HostState& h, uint32_t x, uint32_t y) {
    h.JoyCentreX = x;
    h.JoyCentreY = y;
    h.joystickPresent = true;
}

// The dead zone runs from three to five quarters of the rest count.
uint8_t AxisBits(uint32_t count, uint32_t centre, uint8_t low, uint8_t high) {
    if (count < (3 * centre) >> 2) return low;
    if (count > (5 * centre) >> 2) return high;
    return 0;
}

// The MSX byte (active low) for the counts and port 201h's button bits.
uint8_t JoystickByte(const HostState& h, uint32_t x, uint32_t y, uint8_t buttons, bool swap) {
    uint8_t pressed = AxisBits(x, h.JoyCentreX, Left, Right) | AxisBits(y, h.JoyCentreY, Up, Down);
    if (!(buttons & FirstButton)) pressed |= swap ? TriggerB : TriggerA;
    if (!(buttons & SecondButton)) pressed |= swap ? TriggerA : TriggerB;
    return uint8_t(AtRest & ~pressed);
}

}  // namespace

bool DetectJoystick(Machine& m) {
    uint32_t x, y;
    uint8_t buttons;
    if (!JoystickCounts(m, x, y, buttons)) return false;
    Calibrate(m.host, x, y);
    return true;
}

// A joystick that stops answering (unplugged) reads as one at rest; the
// next one to answer is taken up with its rest position measured then.
void ReadJoystick(Machine& m) {
    HostState& h = m.host;
    if (!h.joystickEnabled) return;
    uint32_t x, y;
    uint8_t buttons;
    const bool answered = JoystickCounts(m, x, y, buttons);
    if (!h.joystickPresent) {
        if (answered) Calibrate(h, x, y);
        return;
    }
    uint8_t& joy = m.io.JoyState[m.options.joystick ? 1 : 0];
    if (!answered) {
        joy = AtRest;
        h.joystickPresent = false;
        return;
    }
    joy = JoystickByte(h, x, y, buttons, (m.options.swapbuttons & 1) != 0);
}
