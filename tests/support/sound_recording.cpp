// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/sound_recording.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

bool HaveCbios() {
    return fs::exists(fs::path(TAVO_BINARY_DIR) / "msx2.rom");
}

std::string SoundRom(const char* name) {
    return std::string(TAVO_TEST_ROM_DIR) + "/" + name;
}

Recording Record(const char* rom, int frames, const std::string& extra, const char* blaster) {
    const std::string dir = MakeScratchDirectory("wav");
    if (blaster) setenv("BLASTER", blaster, 1);
    else unsetenv("BLASTER");
    Recording r;
    r.run = RunHeadless("-volume 15 --frames " + std::to_string(frames) + " --wav out.wav " + extra +
                            " '" + SoundRom(rom) + "'",
                        dir);
    unsetenv("BLASTER");
    r.wav = ReadWav(dir + "/out.wav");
    std::ifstream f(dir + "/out.wav", std::ios::binary);
    r.bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    fs::remove_all(dir);
    return r;
}

// Envelope period 1200 is 0.64 levels per tick, a ramp of about 8 frames.
void ExpectEnvelopeShapes(const WavFile& wav, size_t origin, double rate, double quiet) {
    auto level = [&](int shape, double frame) {
        return Rms(wav, FramesAfter(origin, 175 + 40.0 * shape + frame, rate), size_t(rate / 50));
    };
    EXPECT_GT(level(0, 0.5), 10 * level(0, 6)) << "shape 0 falls";
    EXPECT_LT(level(0, 20), quiet) << "then is silent";
    EXPECT_GT(level(4, 6.5), 10 * level(4, 1)) << "shape 4 rises";
    EXPECT_LT(level(4, 20), quiet) << "then is silent";
    EXPECT_NEAR(level(13, 30) / level(13, 20), 1.0, 0.1) << "shape 13 holds";
    EXPECT_GT(level(13, 20), 5 * level(13, 2.5)) << "after rising";
    const size_t held = FramesAfter(origin, 175 + 40.0 * 13 + 20, rate);
    EXPECT_TRUE(NearPitch2(PeakFrequency(wav, held, 4096, 3000, 4000, 1), 3495.6));
}
