// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/picture_files.h"

#include <png.h>

#include <cstdint>
#include <fstream>
#include <iterator>

bool ReadPng(const std::string& path, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return false;
    out.width = int(image.width);
    out.height = int(image.height);
    out.pixels.clear();
    for (size_t i = 0; i + 2 < buffer.size(); i += 3) out.pixels.push_back({buffer[i], buffer[i + 1], buffer[i + 2]});
    return true;
}

bool ReadBmp(const std::string& path, Picture& out) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (d.size() < 54) return false;
    auto le32 = [&](size_t at) { return int(d[at] | d[at + 1] << 8 | d[at + 2] << 16 | d[at + 3] << 24); };
    const int offset = le32(10);
    out.width = le32(18);
    out.height = le32(22);
    const int bits = d[28] | d[29] << 8;
    if (bits == 24) {
        const int stride = (out.width * 3 + 3) & ~3;
        if (d.size() < size_t(offset) + size_t(stride) * out.height) return false;
        out.pixels.resize(size_t(out.width) * out.height);
        for (int y = 0; y < out.height; y++)
            for (int x = 0; x < out.width; x++) {
                const size_t p = size_t(offset) + size_t(out.height - 1 - y) * stride + size_t(x) * 3;
                out.pixels[size_t(y) * out.width + x] = {d[p + 2], d[p + 1], d[p]};
            }
        return true;
    }
    if (bits != 8 || d.size() < 54 + 1024) return false;
    const int stride = (out.width + 3) & ~3;
    if (d.size() < size_t(offset) + size_t(stride) * out.height) return false;
    out.pixels.resize(size_t(out.width) * out.height);
    for (int y = 0; y < out.height; y++)
        for (int x = 0; x < out.width; x++) {
            const int index = d[size_t(offset) + size_t(out.height - 1 - y) * stride + x];
            const size_t p = 54 + size_t(index) * 4;
            out.pixels[size_t(y) * out.width + x] = {d[p + 2], d[p + 1], d[p]};
        }
    return true;
}

bool WritePng(const std::string& path, const Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> buffer;
    for (const Rgb& p : picture.pixels)
        for (int c : p) buffer.push_back(uint8_t(c));
    return png_image_write_to_file(&image, path.c_str(), 0, buffer.data(), 0, nullptr) != 0;
}

int PixelDifferences(const Picture& a, const Picture& b, std::string& where) {
    if (a.width != b.width || a.height != b.height) {
        where = "the sizes differ";
        return a.width * a.height;
    }
    int differences = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.At(x, y) != b.At(x, y) && differences++ < 5)
                where += "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs\n";
    return differences;
}
