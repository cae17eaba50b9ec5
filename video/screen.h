// The off-screen picture and what the renderers need to draw into it.
#pragma once
#include <cstdint>

struct ScreenState {
};
