// SPDX-License-Identifier: GPL-3.0-or-later
// The TMS9918's fixed colours. The chip has no palette: its data sheet gives
// each colour as a luminance Y and two colour-difference signals R-Y and B-Y
// (volts, 0.47 standing for no difference). They are turned into RGB with
// the standard luminance weights: R = Y + (R-Y), B = Y + (B-Y),
// G = (Y - 0.299 R - 0.114 B) / 0.587, each limited to 0-1 only then.
#pragma once
#include <array>
#include <cstdint>

struct SignalLevels {
    double y, ry, by;
};

// Colours 0-15; colour 0 (transparent) is shown as black.
inline constexpr SignalLevels Tms9918Signals[16] = {
    {0.00, 0.47, 0.47}, {0.00, 0.47, 0.47}, {0.53, 0.07, 0.20}, {0.67, 0.17, 0.27},
    {0.40, 0.40, 1.00}, {0.53, 0.43, 0.93}, {0.47, 0.83, 0.30}, {0.73, 0.00, 0.70},
    {0.53, 0.93, 0.27}, {0.67, 0.93, 0.27}, {0.73, 0.57, 0.07}, {0.80, 0.57, 0.17},
    {0.47, 0.13, 0.23}, {0.53, 0.73, 0.67}, {0.80, 0.47, 0.47}, {1.00, 0.47, 0.47},
};

constexpr uint8_t SignalToByte(double v) {
    const double limited = v < 0 ? 0 : v > 1 ? 1 : v;
    return uint8_t(limited * 255 + 0.5);
}

constexpr std::array<std::array<uint8_t, 3>, 16> BuildTms9918Colours() {
    std::array<std::array<uint8_t, 3>, 16> colours{};
    for (int c = 0; c < 16; ++c) {
        const SignalLevels& s = Tms9918Signals[c];
        const double r = s.y + (s.ry - 0.47), b = s.y + (s.by - 0.47);
        const double g = (s.y - 0.299 * r - 0.114 * b) / 0.587;
        colours[c] = {SignalToByte(r), SignalToByte(g), SignalToByte(b)};
    }
    return colours;
}

// R, G, B on a 0-255 scale.
inline constexpr auto Tms9918Colours = BuildTms9918Colours();
