// PNG pictures of palette indices, written with libpng into a file that did
// not exist before (an existing file of that name is never replaced).
#pragma once
#include <cstdint>

#include "platform/platform.h"

// Where the pixels are: rows pitch bytes apart, of which every rowStep-th
// is taken, and of each row every columnStep-th pixel.
struct PixelSource {
    const uint8_t* pixels;
    int pitch;
    int rowStep = 1, columnStep = 1;
};

// Writes width x height pixels from the source as an 8-bit palette PNG. 0 on
// success; otherwise an errno value (EEXIST when the name is taken), and no
// file is left behind.
int WritePngFile(const char* name, const PixelSource& source, int width, int height,
                 const PaletteEntry palette[256]);
