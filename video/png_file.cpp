#include "video/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <vector>

namespace {

// A new file, opened without following a link planted under the name.
std::FILE* CreateNewFile(const char* name) {
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* f = fdopen(fd, "wb");
    if (!f) close(fd);
    return f;
}

// libpng reports errors by a long jump back into WritePixels; nothing that
// needs a destructor lives in between.
bool WritePixels(std::FILE* f, const PixelSource& source, int width, int height, const PaletteEntry palette[256],
                 uint8_t* row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < 256; i++) colours[i] = png_color{palette[i].r, palette[i].g, palette[i].b};
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (int y = 0; y < height; y++) {
        const uint8_t* line = source.pixels + size_t(y) * size_t(source.rowStep) * size_t(source.pitch);
        for (int x = 0; x < width; x++) row[x] = line[size_t(x) * size_t(source.columnStep)];
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

int WritePngFile(const char* name, const PixelSource& source, int width, int height,
                 const PaletteEntry palette[256]) {
    std::vector<uint8_t> row(static_cast<size_t>(width));
    std::FILE* f = CreateNewFile(name);
    if (!f) return errno;
    const bool written = WritePixels(f, source, width, height, palette, row.data());
    const bool closed = std::fclose(f) == 0;
    if (written && closed) return 0;
    const int error = errno ? errno : EIO;
    unlink(name);
    return error;
}
