// Our probe cartridges (roms/*_probe.asm) on C-BIOS: each shows or reports
// one thing the video chip does, and the test compares it with what the chip
// gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/machine_run.h"
#include "tests/support/picture_files.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

struct ProbeRun {
    Picture picture;                // the last frame
    std::vector<uint8_t> printed;   // what the probe wrote to the printer port
};

// Runs a probe ROM of the build for `frames` frames with tavo options.
ProbeRun RunProbe(const std::string& rom, const std::string& options, int frames) {
    ProbeRun out;
    const std::string dir = MakeScratchDirectory("probe");
    const ProgramResult run = RunHeadless(options + " --frames " + std::to_string(frames) +
                                              " -printer printed.bin --screenshot shot.bmp '" +
                                              TAVO_TEST_ROM_DIR + "/" + rom + "'",
                                          dir);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(ReadBmp(dir + "/shot.bmp", out.picture)) << rom;
    std::ifstream printed(dir + "/printed.bin", std::ios::binary);
    out.printed.assign(std::istreambuf_iterator<char>(printed), std::istreambuf_iterator<char>());
    fs::remove_all(dir);
    return out;
}

}  // namespace

// S#0 after a whole frame: F, the 5th (9th) sprite flag with that sprite's
// number, the collision of sprites 0 and 1; the second read has lost F, the
// third finds the flags cleared. The -sprite option changes only how many
// sprites are drawn.
TEST(VideoProbes, SpriteStatusIsReadBackAndShown) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    struct Case { const char* rom; const char* options; std::vector<uint8_t> reads; };
    const Case cases[] = {
        {"sprite_status1.rom", "-msx1", {0xE4, 0x64, 0x1F}},
        {"sprite_status1.rom", "-msx1 -sprite 1", {0xE4, 0x64, 0x1F}},
        {"sprite_status2.rom", "-msx2", {0xE8, 0x68, 0x1F}},
        {"sprite_status2.rom", "-msx2 -sprite 1", {0xE8, 0x68, 0x1F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rom) + " " + c.options);
        const ProbeRun run = RunProbe(c.rom, c.options, 300);
        EXPECT_EQ(run.printed, c.reads);
        if (std::string(c.rom) != "sprite_status2.rom") continue;
        // Bit 7 first, 16 pixels a bit: the MSX2 colour 15 for a 1, 2 for a 0.
        for (int bit = 0; bit < 8; ++bit) {
            const bool set = (c.reads[0] >> (7 - bit)) & 1;
            const Rgb shown = set ? Rgb{224, 224, 224} : Rgb{32, 192, 32};
            EXPECT_EQ(run.picture.At(16 * bit + 8, 108), shown) << "bit " << 7 - bit;
        }
    }
}

// SCREEN 6 with R#7 = 02h: colour 0 shows bits 3-2 of the backdrop on even
// pixels (colour 0, black) and bits 1-0 on odd ones (colour 2, green), as the
// 512-pixel picture shows; the halved one keeps the even pixels.
TEST(VideoProbes, Screen6BackdropAlternatesTwoColours) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    const Rgb black{0, 0, 0}, green{32, 192, 32}, lightGreen{96, 224, 96};
    struct Pixel { int x; Rgb colour; };
    struct Case { const char* options; int width; std::vector<Pixel> pixels; };
    const Case cases[] = {
        {"-msx2 -video 2", 512, {{10, black}, {11, green}, {410, green}, {460, lightGreen}}},
        {"-msx2", 256, {{10, black}, {11, black}, {205, green}}},
    };
    for (const Case& c : cases) {
        const ProbeRun run = RunProbe("screen6_probe.rom", c.options, 300);
        ASSERT_EQ(run.picture.width, c.width) << c.options;
        for (const Pixel& p : c.pixels)
            for (int y : {0, 100, 211}) EXPECT_EQ(run.picture.At(p.x, y), p.colour) << c.options << " x " << p.x << " y " << y;
    }
}
