// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "render_fixture.h"
#include "tests/support/picture_files.h"
#include "video/screenshot.h"

namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh directory of its own: screenshots go to the
// current directory.
class Screenshot : public testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        char pattern[] = "/tmp/tavo-screenshot-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        fs::current_path(directory_);
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(directory_);
    }
    static std::vector<uint8_t> ReadFile(const char* name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Touch(const char* name) { std::ofstream(name) << "x"; }

private:
    fs::path previous_;
    fs::path directory_;
};

uint32_t Le32(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24;
}

uint16_t Le16(const std::vector<uint8_t>& d, size_t at) { return uint16_t(d[at] | d[at + 1] << 8); }

TEST_F(Screenshot, BmpLayout) {
    // 5 x 3 pixels out of rows 8 apart: rows padded to 8 bytes, bottom row first.
    std::vector<uint8_t> pixels(24);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(i + 1);
    PaletteEntry palette[256] = {};
    palette[1] = PaletteEntry{10, 20, 30};
    ASSERT_EQ(WriteBmp("t.bmp", 8, 256, 8, 5, 3, pixels.data(), palette), 0);
    std::vector<uint8_t> d = ReadFile("t.bmp");
    const size_t data = 54 + 1024;
    ASSERT_EQ(d.size(), data + 3 * 8);
    EXPECT_EQ(d[0], 'B');
    EXPECT_EQ(d[1], 'M');
    struct Field { size_t at; uint32_t value; };
    for (const Field& f : {Field{2, uint32_t(d.size())}, Field{6, 0}, Field{10, data}, Field{14, 40},
                           Field{18, 5}, Field{22, 3}, Field{30, 0}, Field{34, 0}, Field{38, 1512},
                           Field{42, 1512}, Field{46, 256}, Field{50, 256}}) {
        EXPECT_EQ(Le32(d, f.at), f.value) << "offset " << f.at;
    }
    EXPECT_EQ(Le16(d, 26), 1);
    EXPECT_EQ(Le16(d, 28), 8);
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + 58, d.begin() + 62), (std::vector<uint8_t>{30, 20, 10, 0}));
    const std::vector<uint8_t> rows = {17, 18, 19, 20, 21, 0, 0, 0, 9, 10, 11, 12, 13, 0, 0, 0,
                                       1, 2, 3, 4, 5, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + data, d.end()), rows);
}

TEST_F(Screenshot, UncreatableFileIsReported) {
    uint8_t pixel = 0;
    PaletteEntry palette[256] = {};
    EXPECT_EQ(WriteBmp("no/such/dir.bmp", 8, 256, 1, 1, 1, &pixel, palette), -1);
}

TEST_F(Screenshot, NameCounterCarries) {
    struct Case { const char* before; const char* after; int result; };
    const Case cases[] = {{"Tavo0000.bmp", "Tavo0001.bmp", 1}, {"Tavo0009.bmp", "Tavo0010.bmp", 1},
                          {"Tavo0099.bmp", "Tavo0100.bmp", 1}, {"Tavo0999.bmp", "Tavo1000.bmp", 1},
                          {"Tavo1299.bmp", "Tavo1300.bmp", 1}, {"Tavo9999.bmp", "Tavo9999.bmp", 0}};
    for (const Case& c : cases) {
        char name[13];
        std::snprintf(name, sizeof name, "%s", c.before);
        EXPECT_EQ(AdvanceScreenshotName(name), c.result) << c.before;
        EXPECT_STREQ(name, c.after);
    }
}

TEST_F(Screenshot, StartUpSkipsNamesThatExist) {
    Touch("Tavo0000.bmp");
    Touch("Tavo0001.bmp");
    Touch("Tavo0002.bmp");
    Touch("Tavo0004.bmp");
    Touch("Tavo0000.png");
    Machine m;
    m.options.verbose = 1;
    m.options.bmpScreenshots = true;
    testing::internal::CaptureStdout();
    FindScreenshotName(m);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Next screenshot will be Tavo0003.bmp\n");
    EXPECT_STREQ(m.screen.ScreenshotName, "Tavo0003.bmp");
    m.options.bmpScreenshots = false;
    m.options.verbose = 0;
    FindScreenshotName(m);
    EXPECT_STREQ(m.screen.ScreenshotName, "Tavo0001.png");
}

TEST_F(Screenshot, RequestWritesTheFrameAndThePatternTables) {
    auto m = MakeRenderMachine(3);
    m->options.bmpScreenshots = true;
    SetScreenMode(*m, 2);
    WriteReg(*m, 3, 0xFF);   // ColTab 2000h
    WriteReg(*m, 4, 0x03);   // ChrGen 0
    for (int i = 0; i < 5120; i++) {
        m->vdp.Vram[i] = uint8_t(i);
        m->vdp.Vram[0x2000 + i] = uint8_t(~i);
    }
    m->screen.FrameBuffer[DisplayTopRow * 256 + 3] = 0x99;   // display line 0, column 3
    m->host.ScreenshotRequest = 1;
    PresentFrame(*m);
    EXPECT_EQ(m->host.ScreenshotRequest, 0);
    EXPECT_STREQ(m->screen.ScreenshotName, "Tavo0001.bmp");
    std::vector<uint8_t> pp = ReadFile("pp");
    ASSERT_EQ(pp.size(), 10240u);
    EXPECT_EQ(pp[300], uint8_t(300));
    EXPECT_EQ(pp[5120 + 300], uint8_t(~300));
    std::vector<uint8_t> bmp = ReadFile("Tavo0000.bmp");
    ASSERT_EQ(bmp.size(), 54 + 1024 + 192 * 256u);
    EXPECT_EQ(bmp[54 + 1024 + 191 * 256 + 3], 0x99) << "display line 0 is the last row";
    PresentFrame(*m);
    EXPECT_FALSE(fs::exists("Tavo0001.bmp")) << "one request, one screenshot";
}

TEST_F(Screenshot, PictureSizeFollowsTheBufferAndLn) {
    struct Case { int video, screen; bool ln; uint32_t width, height; };
    const Case cases[] = {{3, 1, false, 256, 192}, {3, 1, true, 256, 212}, {2, 7, true, 512, 212},
                          {2, 9, false, 640, 192}, {0, 9, false, 320, 192}};
    for (const Case& c : cases) {
        auto m = MakeRenderMachine(c.video);
        m->options.bmpScreenshots = true;
        SetScreenMode(*m, c.screen);
        WriteReg(*m, 9, c.ln ? 0x80 : 0);
        m->host.ScreenshotRequest = 1;
        PresentFrame(*m);
        std::vector<uint8_t> bmp = ReadFile("Tavo0000.bmp");
        ASSERT_GE(bmp.size(), 54u);
        EXPECT_EQ(Le32(bmp, 18), c.width) << c.video << " " << c.screen;
        EXPECT_EQ(Le32(bmp, 22), c.height) << c.video << " " << c.screen;
        fs::remove("Tavo0000.bmp");   // a taken name is never written again
    }
}

TEST_F(Screenshot, Screen8PaletteIsTheFixedColourCube) {
    auto m = MakeRenderMachine(3);
    m->options.bmpScreenshots = true;
    SetScreenMode(*m, 8);
    m->host.ScreenshotRequest = 1;
    PresentFrame(*m);
    std::vector<uint8_t> bmp = ReadFile("Tavo0000.bmp");
    ASSERT_GE(bmp.size(), 54u + 1024);
    const size_t entry = 54 + 4 * 0x4B;   // GGGRRRBB 010 010 11
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + entry, bmp.begin() + entry + 4),
              (std::vector<uint8_t>{0xC0, 0x40, 0x40, 0}));
}

// A name taken since the start (a directory, a file) is passed over, never
// replaced, as for the PNG files below.
TEST_F(Screenshot, TakenBmpNameIsSkippedAndTheNameStillAdvances) {
    fs::create_directory("Tavo0000.bmp");
    Touch("Tavo0001.bmp");
    auto m = MakeRenderMachine(3);
    m->options.bmpScreenshots = true;
    m->host.ScreenshotRequest = 1;
    testing::internal::CaptureStdout();
    PresentFrame(*m);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Screenshot saved: Tavo0002.bmp\n");
    EXPECT_EQ(m->host.ScreenshotRequest, 0);
    EXPECT_STREQ(m->screen.ScreenshotName, "Tavo0003.bmp");
    EXPECT_TRUE(fs::is_directory("Tavo0000.bmp"));
    EXPECT_EQ(ReadFile("Tavo0001.bmp"), std::vector<uint8_t>{'x'});
    EXPECT_EQ(ReadFile("Tavo0002.bmp").size(), 54 + 1024 + 192 * 256u);
}

// What the host is handed to show.
struct ShownFrame {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    PaletteEntry palette[256] = {};
};

void KeepFrame(void* context, const uint8_t* pixels, int width, int height, int pitch,
               const PaletteEntry palette[256], Geometry) {
    auto& shown = *static_cast<ShownFrame*>(context);
    shown.width = width;
    shown.height = height;
    shown.pixels.clear();
    for (int y = 0; y < height; y++)
        shown.pixels.insert(shown.pixels.end(), pixels + y * pitch, pixels + y * pitch + width);
    std::copy(palette, palette + 256, shown.palette);
}

// The PNG is the picture the window shows, border included, pixel for
// pixel in the window's colours; what the 640 x 480 picture doubles (every
// line, and the pixels of a 256-wide screen) is kept once: the emulated
// resolution, 512 pixels and the border wide for SCREEN 7.
TEST_F(Screenshot, PngHoldsThePictureTheWindowShows) {
    struct Case { int video, screen; int width, height, rowStep, columnStep; };
    const Case cases[] = {{0, 1, 320, 200, 1, 1}, {3, 1, 256, 212, 1, 1}, {2, 7, 640, 240, 2, 1},
                          {2, 5, 320, 240, 2, 2}, {1, 5, 320, 240, 1, 1}};
    for (const Case& c : cases) {
        auto m = MakeRenderMachine(c.video);
        SetScreenMode(*m, c.screen);
        for (int i = 1; i <= 40; i++) {   // forty colours on the screen, none on the border
            m->screen.DacShadow[i] = PaletteEntry{uint8_t(6 * i), uint8_t(255 - 6 * i), uint8_t(i)};
            m->screen.FrameBuffer[size_t(DisplayTopRow + i) * m->screen.BufferWidth + 3 * i] = uint8_t(i);
        }
        ShownFrame shown;
        Platform host;
        host.context = &shown;
        host.PresentFrame = KeepFrame;
        m->platform = &host;
        m->host.ScreenshotRequest = 1;
        testing::internal::CaptureStdout();
        PresentFrame(*m);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Screenshot saved: Tavo0000.png\n");
        EXPECT_EQ(m->host.ScreenshotRequest, 0);
        EXPECT_STREQ(m->screen.ScreenshotName, "Tavo0001.png");
        Picture png;
        ASSERT_TRUE(ReadPng("Tavo0000.png", png)) << c.video;
        ASSERT_EQ(png.width, c.width) << c.video;
        ASSERT_EQ(png.height, c.height) << c.video;
        ASSERT_EQ(shown.height, c.height * c.rowStep);
        int wrong = 0, colours = 0;
        for (int y = 0; y < png.height; y++)
            for (int x = 0; x < png.width; x++) {
                const size_t at = size_t(y * c.rowStep) * shown.width + size_t(x * c.columnStep);
                const PaletteEntry& e = shown.palette[shown.pixels[at]];
                wrong += png.At(x, y) != Rgb{e.r, e.g, e.b};
                colours += png.At(x, y) != png.At(0, 0);
            }
        EXPECT_EQ(wrong, 0) << c.video;
        EXPECT_GT(colours, 0) << "the picture is not one colour";
        fs::remove("Tavo0000.png");
    }
}

// A picture with rows in true colour (the YJK screens) is shown in true
// colour, and its PNG holds those colours, not the indexed pixels below them.
void KeepTrueColourFrame(void* context, const uint32_t* pixels, int width, int height, int pitch, Geometry) {
    auto& shown = *static_cast<std::vector<uint32_t>*>(context);
    shown.clear();
    for (int y = 0; y < height; y++) shown.insert(shown.end(), pixels + y * pitch, pixels + y * pitch + width);
}

TEST_F(Screenshot, PngOfTrueColourRowsHoldsTheirColours) {
    auto m = MakeRenderMachine(3);
    SetScreenMode(*m, 8);
    const int left = (m->screen.BufferWidth - 256) / 2;
    for (int x = 0; x < 256; x++) TrueColourLine(*m, 5)[left + x] = PackRgb(x, 255 - x, 64);
    ShowTrueColourLine(*m, 5, true);
    std::vector<uint32_t> shown;
    Platform host;
    host.context = &shown;
    host.PresentTrueColourFrame = KeepTrueColourFrame;
    m->platform = &host;
    m->host.ScreenshotRequest = 1;
    testing::internal::CaptureStdout();
    PresentFrame(*m);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Screenshot saved: Tavo0000.png\n");
    Picture png;
    ASSERT_TRUE(ReadPng("Tavo0000.png", png));
    ASSERT_EQ(size_t(png.width) * size_t(png.height), shown.size());
    int wrong = 0;
    for (int i = 0; i < png.width * png.height; i++)
        wrong += png.pixels[size_t(i)] != Rgb{uint8_t(shown[size_t(i)] >> 16), uint8_t(shown[size_t(i)] >> 8),
                                             uint8_t(shown[size_t(i)])};
    EXPECT_EQ(wrong, 0);
    const int top = (png.height - 192) / 2;   // 192 lines in the 256 x 212 picture
    EXPECT_EQ(png.At(200, top + 5), (Rgb{200, 55, 64}));
}

// A name taken since the start (a file, a link) is passed over, never
// replaced; a picture that cannot be written says why.
TEST_F(Screenshot, PngNeverReplacesAFile) {
    auto m = MakeRenderMachine(3);
    FindScreenshotName(*m);
    ASSERT_STREQ(m->screen.ScreenshotName, "Tavo0000.png");
    Touch("Tavo0000.png");
    fs::create_symlink("elsewhere", "Tavo0001.png");
    m->host.ScreenshotRequest = 1;
    testing::internal::CaptureStdout();
    PresentFrame(*m);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Screenshot saved: Tavo0002.png\n");
    EXPECT_EQ(ReadFile("Tavo0000.png"), std::vector<uint8_t>{'x'});
    EXPECT_FALSE(fs::exists("elsewhere"));
    Picture png;
    EXPECT_TRUE(ReadPng("Tavo0002.png", png));
    EXPECT_STREQ(m->screen.ScreenshotName, "Tavo0003.png");

    std::snprintf(m->screen.ScreenshotName, sizeof m->screen.ScreenshotName, "%s", "Tavo9999.png");
    Touch("Tavo9999.png");
    m->host.ScreenshotRequest = 1;
    testing::internal::CaptureStdout();
    PresentFrame(*m);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No screenshot: every name up to Tavo9999.png is taken\n");
    EXPECT_EQ(m->host.ScreenshotRequest, 0);

    // The directory is gone from under it.
    const fs::path here = fs::current_path();
    fs::create_directory("gone");
    fs::current_path("gone");
    fs::remove(here / "gone");
    m->host.ScreenshotRequest = 1;
    std::snprintf(m->screen.ScreenshotName, sizeof m->screen.ScreenshotName, "%s", "Tavo0000.png");
    testing::internal::CaptureStdout();
    PresentFrame(*m);
    const std::string said = testing::internal::GetCapturedStdout();
    fs::current_path(here);
    EXPECT_EQ(said, "Cannot write the screenshot Tavo0000.png: No such file or directory\n");
    EXPECT_EQ(m->host.ScreenshotRequest, 0);
}

}  // namespace
