// SPDX-License-Identifier: GPL-3.0-or-later
// A third-party MSX2 demo in SCREEN 5 (bitmap_char/bmp_sprite.rom: a tile
// field built with HMMC, HMMM and YMMM, balls moved with LMMM TIMP on two
// pages flipped through R#2). Its screen at frame 300 is pinned pixel for
// pixel (the picture was checked by eye against the demo's source), and its
// tile field is compared with another emulator's picture of the same moment.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "tests/support/machine_run.h"
#include "tests/support/picture_files.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

// The demo's palette as levels 0-7 (its source gives 0-255 values / 32).
constexpr std::array<std::array<int, 3>, 16> DemoPalette = {{
    {0, 3, 2}, {0, 0, 0}, {0, 6, 1}, {4, 7, 4}, {0, 0, 7}, {0, 5, 7}, {3, 0, 0}, {0, 7, 7},
    {6, 0, 0}, {7, 3, 0}, {4, 3, 0}, {6, 5, 0}, {0, 4, 0}, {7, 7, 5}, {0, 7, 7}, {7, 7, 7},
}};

// The demo colour nearest to an RGB pixel, with the levels scaled to 0-255
// as the picture's maker shows them.
int DemoColour(const Rgb& c, double scale) {
    int best = 0;
    double bestDistance = 1e9;
    for (int i = 0; i < 16; ++i) {
        double d = 0;
        for (int k = 0; k < 3; ++k) d += (c[k] - DemoPalette[i][k] * scale) * (c[k] - DemoPalette[i][k] * scale);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Rows where the balls are at this moment (the top row holds balls that the
// first frames copy from uninitialised positions; rows 60-77 hold the moving
// row, drawn at another stage by the other emulator).
bool BallRow(int y) {
    return y < 16 || (y >= 60 && y < 78);
}

TEST(Msx2Demos, BitmapSpriteDemoAtFrame300) {
    const fs::path rom = fs::path(TAVO_TEST_DATA) / "msx/hra1129-msx-demos/bitmap_char/bmp_sprite.rom";
    ASSERT_TRUE(fs::exists(rom)) << rom << " is missing from tests/data";
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    const std::string dir = MakeScratchDirectory("demo");
    const ProgramResult run = RunHeadless("-msx2 --frames 300 --screenshot shot.bmp '" + rom.string() + "'", dir);
    ASSERT_EQ(run.status, 0) << run.output;
    Picture shot, pinned;
    ASSERT_TRUE(ReadBmp(dir + "/shot.bmp", shot));
    ASSERT_TRUE(ReadPng(std::string(TAVO_SOURCE_DIR) + "/tests/integration/data/bmp_sprite-frame300.png", pinned));
    std::string where;
    EXPECT_EQ(PixelDifferences(shot, pinned, where), 0) << where;

    const fs::path reference = fs::path(TAVO_TEST_DATA) / "reference/bmp_sprite-msx2-6s.png";
    Picture other;
    ASSERT_TRUE(ReadPng(reference.string(), other)) << "cannot read " << reference;
    int fieldDifferences = 0;
    for (int y = 0; y < 192; ++y) {
        if (BallRow(y)) continue;
        for (int x = 0; x < 256; ++x) {
            const int ours = DemoColour(shot.At(x, y), 32.0);
            const int theirs = DemoColour(other.At(32 + x, 24 + y), 255.0 / 7);
            if (ours != theirs && fieldDifferences++ < 5)
                ADD_FAILURE() << "tile field pixel " << x << "," << y << ": colour " << ours << ", the other "
                              << "emulator shows " << theirs;
        }
    }
    EXPECT_EQ(fieldDifferences, 0);
    fs::remove_all(dir);
}

}  // namespace
