// The off-screen picture and what the renderers need to draw into it.
#pragma once
#include <cstdint>

struct Machine;

struct ScreenState {
};

// Renders display lines y1-y2 (either order) of the current screen mode; at a
// frame event it also finishes and presents the frame.
void RefreshScreen(Machine& m, int y1, int y2);

// The band renderers of the screen-mode table, each called with y1 <= y2.
void RefreshText40(Machine& m, int y1, int y2);
void RefreshPattern1(Machine& m, int y1, int y2);
void RefreshPattern24(Machine& m, int y1, int y2);
void RefreshMulticolour(Machine& m, int y1, int y2);
void RefreshText80(Machine& m, int y1, int y2);
void RefreshScreen5(Machine& m, int y1, int y2);
void RefreshScreen6(Machine& m, int y1, int y2);
void RefreshScreen7(Machine& m, int y1, int y2);
void RefreshScreen8(Machine& m, int y1, int y2);
