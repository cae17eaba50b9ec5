// The I/O port map: PPI, keyboard matrix, PSG latch, printer and serial streams.
#pragma once
#include <cstdint>

struct IoState {
};
