// PC palette entries for the MSX colours.
#pragma once

struct Machine;

// Palette, colour, TP, R#9 or mode changed: rebuild before the next band.
void MarkPaletteDirty(Machine& m);
