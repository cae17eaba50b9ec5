// SPDX-License-Identifier: GPL-3.0-or-later
#include "video/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace {

// libpng reports errors by a long jump back into WritePixels; nothing that
// needs a destructor lives in between. fillRow(y, row) puts line y's bytes
// into row; palette is null for an RGB picture.
template <typename FillRow>
bool WritePixels(std::FILE* f, int width, int height, const PaletteEntry* palette, uint8_t* row, FillRow fillRow) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) {
        png_color colours[256];
        for (int i = 0; i < 256; i++) colours[i] = png_color{palette[i].r, palette[i].g, palette[i].b};
        png_set_PLTE(png, info, colours, 256);
    }
    png_write_info(png, info);
    for (int y = 0; y < height; y++) {
        fillRow(y, row);
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePng(std::FILE* f, const PixelSource& source, int width, int height, const PaletteEntry palette[256]) {
    std::vector<uint8_t> row(static_cast<size_t>(width));
    return WritePixels(f, width, height, palette, row.data(), [&](int y, uint8_t* out) {
        const uint8_t* line = source.pixels + size_t(y) * size_t(source.rowStep) * size_t(source.pitch);
        for (int x = 0; x < width; x++) out[x] = line[size_t(x) * size_t(source.columnStep)];
    });
}

bool WritePng(std::FILE* f, const TrueColourSource& source, int width, int height) {
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    return WritePixels(f, width, height, nullptr, row.data(), [&](int y, uint8_t* out) {
        const uint32_t* line = source.pixels + size_t(y) * size_t(source.rowStep) * size_t(source.pitch);
        for (int x = 0; x < width; x++) {
            const uint32_t rgb = line[size_t(x) * size_t(source.columnStep)];
            out[3 * x] = uint8_t(rgb >> 16);
            out[3 * x + 1] = uint8_t(rgb >> 8);
            out[3 * x + 2] = uint8_t(rgb);
        }
    });
}
