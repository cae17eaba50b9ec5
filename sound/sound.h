// The sound chips' registers as the machine sees them and the current sound driver.
#pragma once
#include <cstdint>

struct SoundState {
};
