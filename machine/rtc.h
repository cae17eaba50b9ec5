// The real-time clock and its 52 bytes of battery-backed memory.
#pragma once
#include <cstdint>

struct ClockState {
};
