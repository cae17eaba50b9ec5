// Keyboard, joystick, hot keys and the pacing of frames to real time.
#pragma once
#include <cstdint>

struct HostState {
};
