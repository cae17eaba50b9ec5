// The video processor: registers, status, palette, VRAM and its line timing.
#pragma once
#include <cstdint>

struct Vdp {
};
