// The bitmap screens (SCREEN 5-8) are not drawn yet: their bands stay as the
// previous frame left them.
#include "video/screen.h"

void RefreshScreen5(Machine&, int, int) {}
void RefreshScreen6(Machine&, int, int) {}
void RefreshScreen7(Machine&, int, int) {}
void RefreshScreen8(Machine&, int, int) {}
