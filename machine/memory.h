// Slots, sub-slots, the page table the processor reads through and the RAM mapper.
#pragma once
#include <cstdint>

struct MemoryState {
};
