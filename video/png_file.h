// SPDX-License-Identifier: GPL-3.0-or-later
// PNG pictures, written with libpng into an open file: palette indices, or
// the true-colour picture of screens whose rows carry their own colours.
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/platform.h"

// Where the pixels are: rows pitch bytes apart, of which every rowStep-th
// is taken, and of each row every columnStep-th pixel.
struct PixelSource {
    const uint8_t* pixels;
    int pitch;
    int rowStep = 1, columnStep = 1;
};

// The same for a picture of packed 0xRRGGBB pixels, pitch pixels a row.
struct TrueColourSource {
    const uint32_t* pixels;
    int pitch;
    int rowStep = 1, columnStep = 1;
};

// Writes width x height pixels from the source as an 8-bit palette PNG into
// f; false when libpng or a write failed (what was written is then useless).
bool WritePng(std::FILE* f, const PixelSource& source, int width, int height, const PaletteEntry palette[256]);

// Writes width x height pixels from the source as an 8-bit RGB PNG into f.
bool WritePng(std::FILE* f, const TrueColourSource& source, int width, int height);
