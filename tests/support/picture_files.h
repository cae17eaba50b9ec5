// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures read back from files: the reference PNGs and our BMP screenshots,
// as RGB pixels.
#pragma once
#include <array>
#include <string>
#include <vector>

using Rgb = std::array<int, 3>;

struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    const Rgb& At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

bool ReadPng(const std::string& path, Picture& out);
// Our screenshots: 8-bit BMP (palette of 256 BGR0 entries) or 24-bit BMP
// (blue, green, red), rows bottom-up.
bool ReadBmp(const std::string& path, Picture& out);
// An RGB PNG of the picture; false when the file cannot be written.
bool WritePng(const std::string& path, const Picture& picture);
// Pixels where two pictures differ (every pixel when the sizes differ); where
// names the first few.
int PixelDifferences(const Picture& a, const Picture& b, std::string& where);
