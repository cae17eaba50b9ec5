#include <cstdio>

#include "app/entry.h"
#include "app/startup.h"
#include "host/host.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "sound/sound.h"

namespace {

constexpr uint8_t LeftCtrl = 0x1D, RightCtrl = 0x9D, LeftAlt = 0x38, RightAlt = 0xB8;
constexpr uint8_t LeftShift = 0x2A, RightShift = 0x36;

bool Held(const Machine& m, std::initializer_list<uint8_t> keys) {
    for (uint8_t k : keys)
        if (!m.host.KeyState[k]) return false;
    return true;
}

void WaitOutPause(Machine& m) {
    m.sound.driver->Pause(m);
    WaitWhilePaused(m);
    m.sound.driver->Resume(m);
    m.host.NextFrameTime = TickCount(m);
}

// While F6 is held the register file goes to the file "VDP" every frame.
void DumpVdpRegisters(const Machine& m) {
    if (std::FILE* f = std::fopen("VDP", "wb")) {
        std::fwrite(m.vdp.VdpRegs, 1, 64, f);
        std::fclose(f);
    }
}

}  // namespace

void HostFrameEvents(Machine& m) {
    SettleKeyboardReads(m);
    PumpKeyboard(m);
    RunTimerTicks(m);
    if (m.hooks && m.hooks->onFrame) m.hooks->onFrame(m.hooks->context, m);
    if (m.host.PauseFlag) WaitOutPause(m);
    if (m.host.DumpVdpRegs) DumpVdpRegisters(m);
    if (Held(m, {LeftCtrl, LeftAlt, RightCtrl, RightAlt})) ResetMachine(m, false);
    if (Held(m, {LeftCtrl, LeftShift, RightCtrl, RightShift})) ResetMachine(m, true);
    // The built-in menu is not built yet: its request is dropped.
    if (m.host.MenuRequest) m.host.MenuRequest = 0;
}
