// SPDX-License-Identifier: GPL-3.0-or-later
// The C-BIOS start screen compared with a picture taken with another emulator.
#include <gtest/gtest.h>

#include <filesystem>

#include "machine/machine.h"
#include "tests/support/machine_run.h"
#include "tests/support/picture_files.h"
#include "tests/support/run_program.h"
#include "video/screenshot.h"

namespace fs = std::filesystem;

namespace {

// The TMS9918 colours as the other emulator shows them (close enough for
// nearest-colour matching: the sixteen are far apart).
constexpr Rgb Tms9918[16] = {{{0, 0, 0}},       {{0, 0, 0}},       {{33, 200, 66}},
                             {{94, 220, 120}},  {{84, 85, 237}},   {{125, 118, 252}},
                             {{212, 82, 77}},   {{66, 235, 245}},  {{252, 85, 84}},
                             {{255, 121, 120}}, {{212, 193, 84}},  {{230, 206, 128}},
                             {{33, 176, 59}},   {{201, 91, 186}},  {{204, 204, 204}},
                             {{255, 255, 255}}};

// Colour 0 (transparent) and 1 (black) look the same on screen.
int Nearest(const Rgb& c, const Rgb palette[16]) {
    int best = 1;
    long bestDistance = -1;
    for (int i = 1; i < 16; i++) {
        long d = 0;
        for (int k = 0; k < 3; k++) d += long(c[k] - palette[i][k]) * (c[k] - palette[i][k]);
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace

TEST(ReferenceScreen, CbiosMsx1StartScreenMatchesPixelForPixel) {
    fs::path reference = fs::path(TAVO_TEST_DATA) / "reference" / "cbios-msx1.png";
    ASSERT_TRUE(fs::exists(reference)) << reference << " is missing from tests/data";
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";

    // The reference machine has the main ROM alone: no disk interface.
    std::string roms = MakeScratchDirectory("msx1-roms");
    fs::copy_file(fs::path(TAVO_BINARY_DIR) / "msx.rom", fs::path(roms) / "msx.rom");
    std::string shot = roms + "/shot.bmp";
    Rgb ours[16];
    MachineRun run;
    run.romDirectory = roms;
    run.arguments = {"-msx1"};
    run.frames = 400;   // 8 s
    run.atEnd = [&](Machine& m) {
        SaveScreenshot(m, shot.c_str());
        for (int i = 0; i < 16; i++)
            for (int k = 0; k < 3; k++) ours[i][k] = m.vdp.VdpPalette[i][k];
    };
    RunMachine(run);

    Picture expected, actual;
    ASSERT_TRUE(ReadPng(reference.string(), expected));
    ASSERT_TRUE(ReadBmp(shot, actual));
    ASSERT_EQ(expected.width, 320);
    ASSERT_EQ(actual.height, 192);
    int left = (actual.width - 256) / 2;
    int differences = 0;
    for (int y = 0; y < 192; y++)
        for (int x = 0; x < 256; x++) {
            int want = Nearest(expected.At(32 + x, 24 + y), Tms9918);
            int got = Nearest(actual.At(left + x, y), ours);
            if (want != got && differences++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": colour " << got << ", expected " << want;
        }
    EXPECT_EQ(differences, 0);
    fs::remove_all(roms);
}
