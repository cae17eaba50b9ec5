// SPDX-License-Identifier: GPL-3.0-or-later
// PC palette entries for the MSX colours: the bank scheme, the single-colour
// fallback with reference counts, the gamma table and the DAC shadow.
#pragma once
#include <cstdint>

struct Machine;

// Palette, colour, TP, R#9 or mode changed: rebuild before the next band.
void MarkPaletteDirty(Machine& m);
// Gives the 16 MSX colours their palette indices (ColourIndex) and programs
// the entries; run by RefreshScreen before a band when the palette is dirty.
void RebuildPalette(Machine& m);
// Programs PC palette entry i unless it already holds that colour.
void SetDacEntry(Machine& m, int i, uint8_t r, uint8_t g, uint8_t b);
// A single-colour index 1-127 for the colour, shared through reference counts.
int AllocColour(Machine& m, uint8_t r, uint8_t g, uint8_t b);
void ReleaseColour(Machine& m, int index);
// Moves the 16 colours into a free bank; false when all eight are busy.
bool AllocBank(Machine& m);
// Bookkeeping after a frame was shown: queued releases, bank ageing.
void AfterPresent(Machine& m);
// Forgets which colours and banks are in use (new screen or PC video mode).
void ResetPaletteTracking(Machine& m);
// Limits the -gamma option to 0.01-20 and builds GammaTable from it.
void BuildGammaTable(Machine& m);
