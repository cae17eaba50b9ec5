// Keyboard, joystick, hot keys and the pacing of frames to real time.
#pragma once
#include <cstdint>

struct Machine;

struct HostState {
    volatile int PauseFlag = 0;
    volatile int MenuRequest = 0;
    volatile int ScreenshotRequest = 0;
    volatile int DumpVdpRegs = 0;
    uint8_t KeyState[256] = {};   // 1 while the key with that scan code is down
};

// Once per frame, first thing in the frame interrupt event.
void HostFrameEvents(Machine& m);
// Waits for real time; 0 = behind time, 1 = on time, 2 = synchronisation off.
int SyncFrame(Machine& m);
