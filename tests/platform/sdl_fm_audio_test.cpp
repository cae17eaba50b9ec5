// SPDX-License-Identifier: GPL-3.0-or-later
// The FM-PAC and the PSG together through the SDL host's audio output, the
// path `tavo -fmpac 1` plays on a desktop (the chips themselves, and the
// Sound Blaster that -sound 255 finds), recorded by SDL's disk driver.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "machine/machine.h"
#include "platform/sdl/sdl_host.h"
#include "sound/sound.h"
#include "tests/support/run_program.h"
#include "tests/support/wav_analysis.h"

namespace {

// The raw 16-bit mono samples SDL's disk driver wrote, as a WAV file reads.
WavFile ReadRaw(const std::string& path, int rate) {
    std::ifstream f(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    WavFile w;
    w.ok = !bytes.empty();
    w.rate = rate;
    w.bits = 16;
    w.channels = 1;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        w.samples.push_back(int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    return w;
}

}  // namespace

TEST(SdlFmAudio, FmAndPsgReachTheAudioDeviceTogether) {
    struct Case {
        int sound, rate;
    };
    for (const Case c : {Case{6, 44100}, Case{255, 22222}}) {
        const std::string dir = MakeScratchDirectory("sdlfm");
        const std::string file = dir + "/audio.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        unsetenv("BLASTER");
        auto host = std::make_unique<SdlHost>();
        Platform platform;
        CreateSdlPlatform(platform, *host);
        auto m = std::make_unique<Machine>();
        m->platform = &platform;
        m->options.verbose = 0;
        m->options.volume = 15;
        m->options.fmpac = 1;
        m->options.sound = c.sound;
        SelectSoundDriver(*m);
        if (!m->sound.stream.toHost) {
            ShutdownSound(*m);
            GTEST_SKIP() << "SDL has no disk audio driver";
        }
        ASSERT_EQ(m->sound.stream.rate, c.rate);
        // PSG tone A at period 127 (881 Hz); the organ's A4 on FM channel 0.
        for (auto [reg, value] : {std::pair{0, 127}, {1, 0}, {7, 0xBE}, {8, 12}})
            SoundPsgEntry(*m, uint8_t(reg), uint8_t(value));
        for (auto [reg, value] : {std::pair{0x30, 0x80}, {0x10, 0x22}, {0x20, 0x19}})
            SoundFmEntry(*m, uint8_t(reg), uint8_t(value));
        // A second and a half of emulated time, its blocks written as the
        // paced emulation would.
        const AudioStream& s = m->sound.stream;
        while (s.blocks * uint64_t(s.blockLength) < uint64_t(c.rate) * 3 / 2) {
            const uint64_t blocks = s.blocks;
            SoundLineTick(*m);
            if (s.blocks != blocks)
                while (SDL_GetQueuedAudioSize(host->audio) > uint32_t(c.rate) * 2 / 25) SDL_Delay(2);
        }
        while (SDL_GetQueuedAudioSize(host->audio) > 0) SDL_Delay(5);
        ShutdownSound(*m);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");

        const WavFile w = ReadRaw(file, c.rate);
        std::filesystem::remove_all(dir);
        ASSERT_GT(w.samples.size(), size_t(c.rate)) << "-sound " << c.sound;
        const size_t from = Onset(w, 300) + size_t(c.rate / 4);
        ASSERT_LT(from + 8192, w.samples.size());
        const double fm = PeakFrequency(w, from, 8192, 400, 480, 0.25);
        const double psg = PeakFrequency(w, from, 8192, 840, 920, 0.25);
        EXPECT_NEAR(fm, 440, 440 * 0.02) << "-sound " << c.sound;
        EXPECT_NEAR(psg, 3579545.0 / (32 * 127), 881 * 0.02) << "-sound " << c.sound;
        EXPECT_GT(Magnitude(w, from, 8192, fm), 200) << "-sound " << c.sound;
        EXPECT_GT(Magnitude(w, from, 8192, psg), 200) << "-sound " << c.sound;
    }
}
