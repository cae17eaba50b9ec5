// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/automation.h"

namespace {

bool Parse(std::vector<std::string> line, Automation& a) {
    line.insert(line.begin(), "tavo-headless");
    std::vector<char*> argv;
    for (auto& s : line) argv.push_back(s.data());
    testing::internal::CaptureStdout();
    bool ok = ParseAutomation(int(argv.size()), argv.data(), a);
    testing::internal::GetCapturedStdout();
    return ok;
}

}  // namespace

TEST(Automation, CharactersBecomeKeyStrokes) {
    struct Case {
        char c;
        std::vector<uint8_t> press, release;
    } cases[] = {
        {'a', {0x1E}, {0x9E}},
        {'A', {0x2A, 0x1E}, {0x9E, 0xAA}},
        {'@', {0x2A, 0x03}, {0x83, 0xAA}},
        {'\n', {0x1C}, {0x9C}},
        {' ', {0x39}, {0xB9}},
        {'"', {0x2A, 0x28}, {0xA8, 0xAA}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> press, release;
        ASSERT_TRUE(ScanCodesForCharacter(c.c, press, release)) << c.c;
        EXPECT_EQ(press, c.press) << c.c;
        EXPECT_EQ(release, c.release) << c.c;
    }
    std::vector<uint8_t> press, release;
    EXPECT_FALSE(ScanCodesForCharacter('\t', press, release));
}

TEST(Automation, OptionsAreTakenAnywhereAndTheRestGoesToTheEmulator) {
    Automation a;
    ASSERT_TRUE(Parse({"-msx1", "--frames", "10", "game.rom", "--type", "3:Hi\\n", "--press",
                       "20:UP:5", "--rom-dir", "/roms", "--type", "1:x"},
                      a));
    EXPECT_EQ(a.frames, 10);
    EXPECT_EQ(a.romDirectory, "/roms");
    std::vector<std::string> expected = {"tavo-headless", "-shotformat", "bmp", "-uperiod", "1",
                                         "-sync",         "0",           "-msx1", "game.rom"};
    EXPECT_EQ(a.tavoArguments, expected);
    // The texts are typed in the order of their frames, a character at a time.
    struct Stroke {
        uint32_t frame, hold;
        std::vector<uint8_t> press, release;
        bool operator==(const Stroke&) const = default;
    };
    auto strokes = [](const std::vector<KeyStroke>& keys) {
        std::vector<Stroke> out;
        for (const KeyStroke& k : keys) out.push_back({k.frame, k.holdFrames, k.press, k.release});
        return out;
    };
    std::vector<Stroke> typed = {{1, 0, {0x2D}, {0xAD}},
                                 {3, 0, {0x2A, 0x23}, {0xA3, 0xAA}},
                                 {3, 0, {0x17}, {0x97}},
                                 {3, 0, {0x1C}, {0x9C}}};
    EXPECT_TRUE(strokes(a.keys.typed) == typed);
    std::vector<Stroke> pressed = {{20, 5, {0xE0, 0x48}, {0xE0, 0xC8}}};
    EXPECT_TRUE(strokes(a.keys.pressed) == pressed);

    Automation given;
    ASSERT_TRUE(Parse({"-sync", "1", "-up", "3", "-shotformat", "png"}, given));
    EXPECT_EQ(given.tavoArguments,
              (std::vector<std::string>{"tavo-headless", "-sync", "1", "-up", "3", "-shotformat", "png"}));
}

TEST(Automation, BadValuesAreRefused) {
    for (std::vector<std::string> line : std::vector<std::vector<std::string>>{
             {"--frames", "x"}, {"--frames"}, {"--type", "abc"}, {"--type", "1:\t"},
             {"--press", "1:UP"}, {"--press", "1:NOPE:2"}, {"--press", "1:UP:0"}}) {
        Automation a;
        EXPECT_FALSE(Parse(line, a)) << line[0];
    }
}
