// Placeholder: the renderers, display and palette are not built yet. Weak so
// that the real definitions replace them; delete this file when they land.
#include "video/display.h"
#include "video/palette.h"
#include "video/screen.h"

#define TAVO_PLACEHOLDER __attribute__((weak))

TAVO_PLACEHOLDER void RefreshScreen(Machine&, int, int) {}
TAVO_PLACEHOLDER void RefreshText40(Machine&, int, int) {}
TAVO_PLACEHOLDER void RefreshPattern1(Machine&, int, int) {}
TAVO_PLACEHOLDER void RefreshPattern24(Machine&, int, int) {}
TAVO_PLACEHOLDER void RefreshMulticolour(Machine&, int, int) {}
TAVO_PLACEHOLDER void RefreshText80(Machine&, int, int) {}
TAVO_PLACEHOLDER void RefreshScreen5(Machine&, int, int) {}
TAVO_PLACEHOLDER void RefreshScreen6(Machine&, int, int) {}
TAVO_PLACEHOLDER void RefreshScreen7(Machine&, int, int) {}
TAVO_PLACEHOLDER void RefreshScreen8(Machine&, int, int) {}
TAVO_PLACEHOLDER void InitScreenMode(Machine&) {}
TAVO_PLACEHOLDER void MarkPaletteDirty(Machine&) {}
