#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "render_fixture.h"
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
    Machine m;
    m.options.verbose = 1;
    testing::internal::CaptureStdout();
    FindScreenshotName(m);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Next screenshot will be Tavo0003.bmp\n");
    EXPECT_STREQ(m.screen.ScreenshotName, "Tavo0003.bmp");
}

TEST_F(Screenshot, RequestWritesTheFrameAndThePatternTables) {
    auto m = MakeRenderMachine(3);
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
        SetScreenMode(*m, c.screen);
        WriteReg(*m, 9, c.ln ? 0x80 : 0);
        m->host.ScreenshotRequest = 1;
        PresentFrame(*m);
        std::vector<uint8_t> bmp = ReadFile("Tavo0000.bmp");
        ASSERT_GE(bmp.size(), 54u);
        EXPECT_EQ(Le32(bmp, 18), c.width) << c.video << " " << c.screen;
        EXPECT_EQ(Le32(bmp, 22), c.height) << c.video << " " << c.screen;
    }
}

TEST_F(Screenshot, Screen8PaletteIsTheFixedColourCube) {
    auto m = MakeRenderMachine(3);
    SetScreenMode(*m, 8);
    m->host.ScreenshotRequest = 1;
    PresentFrame(*m);
    std::vector<uint8_t> bmp = ReadFile("Tavo0000.bmp");
    ASSERT_GE(bmp.size(), 54u + 1024);
    const size_t entry = 54 + 4 * 0x4B;   // GGGRRRBB 010 010 11
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + entry, bmp.begin() + entry + 4),
              (std::vector<uint8_t>{0xC0, 0x40, 0x40, 0}));
}

TEST_F(Screenshot, UnwritableNameIsSkippedAndTheNameStillAdvances) {
    fs::create_directory("Tavo0000.bmp");
    auto m = MakeRenderMachine(3);
    m->host.ScreenshotRequest = 1;
    PresentFrame(*m);
    EXPECT_EQ(m->host.ScreenshotRequest, 0);
    EXPECT_STREQ(m->screen.ScreenshotName, "Tavo0001.bmp");
    EXPECT_TRUE(fs::is_directory("Tavo0000.bmp"));
}

}  // namespace
