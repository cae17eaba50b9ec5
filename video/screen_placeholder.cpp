// Placeholder: the bitmap renderers (SCREEN 5-8) are not built yet. Weak so
// that the real definitions replace them; delete this file when they land.
#include "video/screen.h"

#define TAVO_PLACEHOLDER __attribute__((weak))

TAVO_PLACEHOLDER void RefreshScreen5(Machine&, int, int) {}
TAVO_PLACEHOLDER void RefreshScreen6(Machine&, int, int) {}
TAVO_PLACEHOLDER void RefreshScreen7(Machine&, int, int) {}
TAVO_PLACEHOLDER void RefreshScreen8(Machine&, int, int) {}
