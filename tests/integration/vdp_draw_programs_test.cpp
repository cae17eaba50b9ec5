// SPDX-License-Identifier: GPL-3.0-or-later
// Our drawing programs (roms/vdp_draw.asm, one per bitmap screen) run on the
// C-BIOS MSX2 in tavo-headless; their screenshots must show, pixel for
// pixel, the picture that a plain model of the command rules computes from
// the same drawing script.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/machine_run.h"
#include "tests/support/picture_files.h"
#include "tests/support/run_program.h"
#include "vdp_command_model.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t ScriptOffset = 0x10;   // the script follows the cartridge header
constexpr int DisplayLines = 212;

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// What the screenshot shows for a model pixel: the programmed palette in
// SCREEN 5-7, the fixed GGGRRRBB palette in SCREEN 8.
Rgb ExpectedColour(const VdpCommandModel& model, int mode, int pixel) {
    if (mode == 8) return {(pixel << 3) & 0xE0, pixel & 0xE0, (pixel << 6) & 0xFF};
    const uint8_t* levels = model.Palette(pixel);
    return {levels[0] * 32, levels[1] * 32, levels[2] * 32};
}

TEST(VdpDrawPrograms, ScreenshotsShowWhatTheCommandRulesDraw) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    for (int mode = 5; mode <= 8; ++mode) {
        const std::string rom = std::string(TAVO_TEST_ROM_DIR) + "/vdp_draw" + std::to_string(mode) + ".rom";
        const std::vector<uint8_t> image = ReadFile(rom);
        ASSERT_GT(image.size(), ScriptOffset) << rom;
        VdpCommandModel model(mode);
        model.RunScript(image.data() + ScriptOffset, image.size() - ScriptOffset);

        const std::string dir = MakeScratchDirectory("vdp-draw");
        // -video 2 keeps all 512 pixels of SCREEN 6 and 7.
        const ProgramResult run = RunHeadless("--frames 250 -video 2 --screenshot shot.bmp " + rom, dir);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("Unimplemented V9938 operation 20\n"), std::string::npos) << run.output;
        Picture shot;
        ASSERT_TRUE(ReadBmp(dir + "/shot.bmp", shot)) << "mode " << mode;
        ASSERT_EQ(shot.width, model.Width()) << "mode " << mode;
        ASSERT_EQ(shot.height, DisplayLines) << "mode " << mode;

        int differences = 0;
        for (int y = 0; y < DisplayLines; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const Rgb want = ExpectedColour(model, mode, model.Pixel(x, y));
                if (shot.At(x, y) != want && differences++ < 5)
                    ADD_FAILURE() << "SCREEN " << mode << " pixel " << x << "," << y << " expected colour "
                                  << model.Pixel(x, y);
            }
        EXPECT_EQ(differences, 0) << "SCREEN " << mode;
        fs::remove_all(dir);
    }
}

}  // namespace
