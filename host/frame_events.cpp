#include <cstdio>
#include <string>

#include "app/entry.h"
#include "app/startup.h"
#include "host/host.h"
#include "machine/machine.h"
#include "platform/platform.h"
#include "platform/replacement_file.h"
#include "sound/sound.h"
#include "storage/menu.h"
#include "storage/temporary_files.h"
#include "video/display.h"
#include "video/palette.h"

namespace {

constexpr uint8_t LeftCtrl = 0x1D, RightCtrl = 0x9D, LeftAlt = 0x38, RightAlt = 0xB8;
constexpr uint8_t LeftShift = 0x2A, RightShift = 0x36;

bool Held(const Machine& m, std::initializer_list<uint8_t> keys) {
    for (uint8_t k : keys)
        if (!m.host.KeyState[k]) return false;
    return true;
}

void ShowPaused(Machine& m, bool paused) {
    Platform* p = m.platform;
    if (p && p->ShowPaused) p->ShowPaused(p->context, paused);
}

void WaitOutPause(Machine& m) {
    m.sound.driver->Pause(m);
    ShowPaused(m, true);
    WaitWhilePaused(m);
    ShowPaused(m, false);
    m.sound.driver->Resume(m);
    m.host.NextFrameTime = TickCount(m);
}

// The menu talks on the terminal while the machine stands still; the window
// keeps its last picture and says where the menu is.
void ServeMenu(Machine& m) {
    HostState& h = m.host;
    Platform* p = m.platform;
    h.MenuActive = 1;
    h.MenuRequest = 0;
    RestoreTextMode(m);
    if (p && p->ShowMenuWaiting) p->ShowMenuWaiting(p->context, true);
    RunMenu(m);
    // Keys pressed or released meanwhile count for the key state only.
    PumpKeyboard(m);
    if (p && p->ShowMenuWaiting) p->ShowMenuWaiting(p->context, false);
    h.MenuActive = 0;
    SetVideoMode(m);
    MarkPaletteDirty(m);
    if (m.options.sync) h.NextFrameTime = TickCount(m);
}

// A stop signal ends the run as the quit key does.
void ServeStopRequest(Machine& m) {
    m.cpu.RunFlag = 0;
    m.host.PauseFlag = 0;
}

// While F6 is held the register file goes to the file "VDP" every frame; a
// failure is told once per hold.
void DumpVdpRegisters(Machine& m) {
    std::string problem;
    // Every frame: no wait for the disk.
    if (ReplaceFileContent("VDP", m.vdp.VdpRegs, 64, false, &problem) || m.host.VdpDumpFailureShown) return;
    std::printf("Cannot write VDP: %s\n", problem.c_str());
    m.host.VdpDumpFailureShown = true;
}

}  // namespace

void HostFrameEvents(Machine& m) {
    SettleKeyboardReads(m);
    PumpKeyboard(m);
    RunTimerTicks(m);
    if (m.hooks && m.hooks->onFrame) m.hooks->onFrame(m.hooks->context, m);
    if (StopRequested()) ServeStopRequest(m);
    if (m.host.PauseFlag) WaitOutPause(m);
    if (m.host.DumpVdpRegs) DumpVdpRegisters(m);
    else m.host.VdpDumpFailureShown = false;
    if (Held(m, {LeftCtrl, LeftAlt, RightCtrl, RightAlt})) ResetMachine(m, false);
    if (Held(m, {LeftCtrl, LeftShift, RightCtrl, RightShift})) ResetMachine(m, true);
    ReadJoystick(m);
    if (m.host.MenuRequest) ServeMenu(m);
    if (StopRequested()) ServeStopRequest(m);
}

bool FrameWanted(Machine& m) {
    if (m.host.ScreenshotRequest > 0) return true;
    return m.hooks && m.hooks->wantFrame && m.hooks->wantFrame(m.hooks->context, m);
}
