// The C-BIOS start screen compared with a picture taken with another emulator.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

#include "machine/machine.h"
#include "tests/support/machine_run.h"
#include "tests/support/run_program.h"
#include "video/screenshot.h"

namespace fs = std::filesystem;

namespace {

using Rgb = std::array<int, 3>;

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

struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    const Rgb& At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

bool ReadPng(const std::string& path, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return false;
    out.width = int(image.width);
    out.height = int(image.height);
    for (size_t i = 0; i + 2 < buffer.size(); i += 3)
        out.pixels.push_back({buffer[i], buffer[i + 1], buffer[i + 2]});
    return true;
}

// Our screenshots: 8-bit BMP, palette of 256 BGR0 entries, rows bottom-up.
bool ReadBmp(const std::string& path, Picture& out) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (d.size() < 54 + 1024) return false;
    auto le32 = [&](size_t at) { return int(d[at] | d[at + 1] << 8 | d[at + 2] << 16 | d[at + 3] << 24); };
    int offset = le32(10);
    out.width = le32(18);
    out.height = le32(22);
    int stride = (out.width + 3) & ~3;
    if (d.size() < size_t(offset) + size_t(stride) * out.height) return false;
    out.pixels.resize(size_t(out.width) * out.height);
    for (int y = 0; y < out.height; y++)
        for (int x = 0; x < out.width; x++) {
            int index = d[size_t(offset) + size_t(out.height - 1 - y) * stride + x];
            size_t p = 54 + size_t(index) * 4;
            out.pixels[size_t(y) * out.width + x] = {d[p + 2], d[p + 1], d[p]};
        }
    return true;
}

}  // namespace

TEST(ReferenceScreen, CbiosMsx1StartScreenMatchesPixelForPixel) {
    fs::path reference = fs::path(TAVO_SHARED_DIR) / "reference" / "cbios-msx1.png";
    if (!fs::exists(reference)) GTEST_SKIP() << "no reference pictures";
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
