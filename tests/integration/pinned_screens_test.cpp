// SPDX-License-Identifier: GPL-3.0-or-later
// Screens pinned pixel for pixel: the C-BIOS start screens, the MSXgl program
// in its cartridge layouts, the MSX2 demos and MSX1 games at fixed frames,
// compared with pictures this emulator took of the same moments. They guard
// the speed work (skipped frames, sprite culling, the processor core): any
// change of the picture shows here. TAVO_PIN_SCREENS=1 writes the pictures
// anew instead of comparing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/machine_run.h"
#include "tests/support/picture_files.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

struct PinnedScreen {
    const char* name;        // the picture is data/pinned/<name>.png
    const char* arguments;   // tavo-headless options before the file
    const char* file;        // under the shared test data, or empty
    int frames;
};

constexpr PinnedScreen Screens[] = {
    {"cbios-msx1", "-msx1", "", 300},
    {"cbios-msx2", "-msx2", "", 300},
    {"cbios-msx2plus", "-msx2+", "", 300},
    {"cbios-msx2-logo", "-msx2", "", 60},
    {"msxgl-8k", "-msx1", "msxgl-targets/rom/s_target_ROM_8K.rom", 300},
    {"msxgl-16k", "-rom 0", "msxgl-targets/rom/s_target_ROM_16K.rom", 300},
    {"msxgl-16k-p2", "-rom 0", "msxgl-targets/rom/s_target_ROM_16K_P2.rom", 300},
    {"msxgl-32k", "-rom 0", "msxgl-targets/rom/s_target_ROM_32K.rom", 300},
    {"msxgl-48k", "-msx1", "msxgl-targets/rom/s_target_ROM_48K.rom", 300},
    {"msxgl-48k-isr", "-msx1", "msxgl-targets/rom/s_target_ROM_48K_ISR.rom", 300},
    {"msxgl-64k", "-msx1", "msxgl-targets/rom/s_target_ROM_64K.rom", 300},
    {"msxgl-64k-isr", "-msx1", "msxgl-targets/rom/s_target_ROM_64K_ISR.rom", 300},
    {"msxgl-ascii8", "-rom 4", "msxgl-targets/rom/s_target_ROM_ASCII8_128K.rom", 300},
    {"msxgl-ascii16", "-rom 5", "msxgl-targets/rom/s_target_ROM_ASCII16_128K.rom", 300},
    {"msxgl-konami", "-rom 3", "msxgl-targets/rom/s_target_ROM_KONAMI_128K.rom", 300},
    {"msxgl-konami-scc", "-rom 2", "msxgl-targets/rom/s_target_ROM_KONAMI_SCC_128K.rom", 300},
    // The same MegaROMs with their type found from the image: the same screens.
    {"msxgl-ascii8", "", "msxgl-targets/rom/s_target_ROM_ASCII8_128K.rom", 300},
    {"msxgl-ascii16", "", "msxgl-targets/rom/s_target_ROM_ASCII16_128K.rom", 300},
    {"msxgl-konami", "", "msxgl-targets/rom/s_target_ROM_KONAMI_128K.rom", 300},
    {"msxgl-konami-scc", "", "msxgl-targets/rom/s_target_ROM_KONAMI_SCC_128K.rom", 300},
    {"demo-msx-logo", "-msx2", "hra1129-msx-demos/msx_logo/msx_demo.rom", 300},
    {"demo-msx-logo2", "-msx2", "hra1129-msx-demos/msx_logo2/msx_demo.rom", 450},
    {"demo-bmp-sprite", "-msx2", "hra1129-msx-demos/bitmap_char/bmp_sprite.rom", 250},
    {"game-run23", "-msx1", "msxlib-examples/games/minigames/run23/run23.rom", 600},
    {"game-minimal", "-msx1", "msxlib-examples/games/examples/00minimal/minimal.rom", 300},
    {"game-snake", "-msx1", "msxlib-examples/games/examples/02snake/snake.rom", 600},
    {"game-pt3music", "-msx1", "msxlib-examples/games/examples/pt3music/pt3music.rom", 600},
};

fs::path PinnedPicture(const char* name) {
    return fs::path(TAVO_SOURCE_DIR) / "tests/integration/data/pinned" / (std::string(name) + ".png");
}

}  // namespace

TEST(PinnedScreens, EveryScreenMatchesItsPicture) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    const bool pin = std::getenv("TAVO_PIN_SCREENS") != nullptr;
    for (const PinnedScreen& s : Screens) {
        SCOPED_TRACE(s.name);
        const fs::path file = fs::path(TAVO_TEST_DATA) / "msx" / s.file;
        if (*s.file) {
            ASSERT_TRUE(fs::exists(file)) << file << " is missing from tests/data";
        }
        const std::string dir = MakeScratchDirectory("pinned");
        std::string arguments = std::string(s.arguments) + " --frames " + std::to_string(s.frames) +
                                " --screenshot shot.bmp";
        if (*s.file) arguments += " '" + file.string() + "'";
        const ProgramResult run = RunHeadless(arguments, dir);
        ASSERT_EQ(run.status, 0) << run.output;
        Picture shot;
        ASSERT_TRUE(ReadBmp(dir + "/shot.bmp", shot));
        fs::remove_all(dir);
        if (pin) {
            fs::create_directories(PinnedPicture(s.name).parent_path());
            ASSERT_TRUE(WritePng(PinnedPicture(s.name).string(), shot));
            continue;
        }
        Picture pinned;
        ASSERT_TRUE(ReadPng(PinnedPicture(s.name).string(), pinned));
        std::string where;
        EXPECT_EQ(PixelDifferences(shot, pinned, where), 0) << where;
    }
}
