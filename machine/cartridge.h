// The two cartridge slots: plain ROMs and MegaROMs with their bank registers.
#pragma once
#include <cstdint>

struct CartridgeState {
};
