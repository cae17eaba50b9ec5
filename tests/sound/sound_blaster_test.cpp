// SPDX-License-Identifier: GPL-3.0-or-later
// The Sound Blaster back-end on the headless host's software card: output
// formats, bands, ranges, levels, clipping, the envelope per block, mute and
// pause, and random register streams.
#include <gtest/gtest.h>

#include <random>

#include "platform/pc_speaker.h"
#include "tests/sound/sound_fixture.h"

namespace {

using sound_test::SoundMachine;

TEST(SoundBlaster, QualityTableGivesRateBlockAndMode) {
    struct Case {
        int quality;
        int rate, block;
        bool highSpeed, interpolate;
        int optionAfter;
    };
    const Case cases[] = {
        {0, 22222, 188, false, false, 3},   // any other value selects row 3
        {1, 11111, 112, false, false, 1},  {2, 16129, 148, false, false, 2},
        {3, 22222, 188, false, false, 3},  {4, 32258, 248, true, false, 4},
        {5, 45454, 324, true, true, 5},    {9, 22222, 188, false, false, 3},
    };
    for (const Case& c : cases) {
        SoundMachine t(nullptr, c.quality);
        const SoundBlasterCard& card = t.host.devices.soundBlaster;
        EXPECT_EQ(t.m.sound.driver, &SoundBlasterDriver) << c.quality;
        EXPECT_EQ(t.m.sound.stream.rate, c.rate) << c.quality;
        EXPECT_EQ(t.m.sound.stream.blockLength, c.block) << c.quality;
        EXPECT_EQ(t.m.sound.stream.bits, 16);
        EXPECT_EQ(card.highSpeed, c.highSpeed) << c.quality;
        EXPECT_EQ(t.sb().interpolate, c.interpolate) << c.quality;
        EXPECT_EQ(t.m.options.soundquality, c.optionAfter);
        EXPECT_EQ(t.host.audioRate, c.rate);
    }
}

TEST(SoundBlaster, CardTypeDecidesTheSampleFormat) {
    SoundMachine pro("A220 T3");
    EXPECT_EQ(pro.m.sound.stream.bits, 8);
    EXPECT_EQ(pro.host.audioBits, 8);
    SoundMachine sb16("A220 T6");
    EXPECT_EQ(sb16.m.sound.stream.bits, 16);
}

TEST(SoundBlaster, BandThresholds) {
    const int32_t cases[][2] = {{0, 0},         {13081, 0},     {13082, 1},  {43999, 1},
                                {44000, 2},     {87999, 2},     {88000, 3},  {175999, 3},
                                {176000, 4},    {2200000, 4}};
    for (const auto& c : cases) EXPECT_EQ(BandFor(c[0]), c[1]) << c[0];

    // Period 855 is just above 130.81 Hz, 856 just below: the tone moves
    // between the 220 Hz and the 110 Hz recording, volume and all.
    SoundMachine t;
    t.Psg(7, 0xBE);
    t.Psg(8, 15);
    t.Psg(0, 0x57);
    t.Psg(1, 0x03);   // 855
    EXPECT_EQ(t.sb().channels[0].voice, 1);
    EXPECT_EQ(t.CurrentVolume(0), 127);
    t.Psg(0, 0x58);   // 856
    EXPECT_EQ(t.sb().channels[0].voice, 0);
    EXPECT_EQ(t.sb().voices[0].volume, 127);
    EXPECT_EQ(t.sb().voices[1].volume, 0);
}

TEST(SoundBlaster, FrequencyRanges) {
    SoundMachine t;
    t.Psg(7, 0xB6);   // tone A and noise A
    t.Psg(8, 15);
    for (uint8_t period : {1, 0}) {   // 111860 Hz and off: the tone falls silent
        t.Psg(0, period);
        t.Psg(1, 0);
        EXPECT_TRUE(t.sb().channels[0].outOfRange) << int(period);
        EXPECT_EQ(t.CurrentVolume(0), 0) << int(period);
    }
    // Noise periods 0 and 1 both play the noise at the capped 22000 Hz.
    for (uint8_t period : {0, 1}) {
        t.Psg(6, period);
        EXPECT_FALSE(t.sb().channels[3].outOfRange) << int(period);
        EXPECT_EQ(t.sb().voices[15].rate, 78059) << int(period);
        EXPECT_EQ(t.CurrentVolume(3), 127) << int(period);
    }
}

TEST(SoundBlaster, LevelsBecomeVoiceVolumes) {
    SoundMachine t;
    t.Psg(7, 0xBE);
    t.Psg(0, 254);
    t.Psg(8, 15);
    EXPECT_EQ(t.CurrentVolume(0), 127);   // 255 halved for the PSG
    t.Scc(0x80, 254);
    t.Scc(0x8A, 15);
    EXPECT_EQ(t.CurrentVolume(6), 255);
    EXPECT_EQ(BlasterVolume(-31), 255);   // envelope level 30
    EXPECT_EQ(BlasterVolume(-2), 2);      // envelope level 1
    EXPECT_EQ(BlasterVolume(-1), 0);      // envelope level 0
    EXPECT_EQ(BlasterVolume(7), 40);
}

TEST(SoundBlaster, SccWaveformsAndEnables) {
    SoundMachine t;
    t.Scc(0x65, 0x80);   // shared by channels 4 and 5
    for (int w : {3, 4}) {
        EXPECT_EQ(t.sb().sccWaves[w][5], -32768);
        EXPECT_EQ(t.sb().sccWaves[w][5 + 32], -32768);
    }
    EXPECT_EQ(t.sb().sccWaves[2][5], 0);
    t.Scc(0x8F, 0x01);
    for (int c = 6; c <= 10; c++) EXPECT_EQ(t.sb().channels[c].enabled, c == 6) << c;

    SoundMachine off;
    off.m.sound.soundBlaster.sccOn = false;   // as with -scc 0
    off.Scc(0x00, 0x7F);
    EXPECT_EQ(off.sb().sccWaves[0][0], 0);
}

// Every voice at full volume on its loudest sample: the sum clips, it does
// not wrap; the same with every voice on its most negative sample.
TEST(SoundBlaster, FullVolumeClipsWithoutWrapping) {
    for (uint8_t wave : {0x7F, 0x80}) {
        SoundMachine t;
        for (int i = 0; i < 32; i++) t.Scc(uint8_t(i), wave);
        for (int i = 0; i < 32; i++) t.Scc(uint8_t(0x60 + i), wave);
        const bool high = wave == 0x7F;
        for (int v = 0; v < 23; v++) {
            WaveVoice& voice = t.sb().voices[v];
            voice.volume = 255;
            voice.rate = 0;
            voice.position = high ? 0 : voice.loopLength - 1;   // squares start high, end low
        }
        const int16_t* out = t.Blocks(1);
        for (int j = 0; j < t.m.sound.stream.blockLength; j++)
            ASSERT_EQ(out[j], high ? 32767 : -32768) << j;
    }
}

TEST(SoundBlaster, ConversionClipsAndDithers) {
    struct Case {
        int32_t acc;
        int16_t low, high;   // the range the dither may give
        uint8_t eight;
    };
    const Case cases[] = {
        {0, 0, 0, 128},
        {512 * 100, 100, 100, 128},
        {512 * 100 + 256, 100, 101, 128},
        {512 * 32766, 32766, 32767, 255},
        {512 * 40000, 32767, 32767, 255},
        {INT32_MAX - 600, 32767, 32767, 255},
        {-512 * 32768, -32768, -32768, 0},
        {-512 * 40000, -32768, -32768, 0},
        {1 << 17, 256, 256, 129},
        {-(1 << 17), -256, -256, 127},
    };
    for (const Case& c : cases) {
        uint32_t seed = 0x090D9C26;
        for (int k = 0; k < 64; k++) {
            uint8_t out[2];
            ConvertTo16(&c.acc, 1, seed, out);
            const int16_t s = int16_t(out[0] | out[1] << 8);
            EXPECT_GE(s, c.low) << c.acc;
            EXPECT_LE(s, c.high) << c.acc;
        }
        uint8_t eight;
        ConvertTo8(&c.acc, 1, &eight);
        EXPECT_EQ(eight, c.eight) << c.acc;
    }
}

// The envelope steps once per mixed block, its step scaled from 291 steps a
// second to the blocks per second of the quality.
TEST(SoundBlaster, EnvelopeStepsOncePerBlock) {
    const int cases[][2] = {{3, 101774}, {5, 87235}};   // 50363340 / 1200 x 291 / 120 or 140
    for (const auto& c : cases) {
        SoundMachine t(nullptr, c[0]);
        t.Psg(11, 0xB0);
        t.Psg(12, 0x04);   // period 1200
        t.Psg(13, 12);
        t.Psg(8, 0x10);
        EXPECT_EQ(t.sb().model.EnvStep, c[1]);
        t.Blocks(3);
        EXPECT_EQ(t.sb().model.EnvPos[0], uint32_t(3 * c[1]));
        EXPECT_EQ(t.CurrentVolume(0), BlasterVolume(-1 - int(3 * c[1] >> 16)) / 2);
    }
}

TEST(SoundBlaster, MuteSilencesAndComesBackWithWhatWasWritten) {
    SoundMachine t;
    t.Psg(7, 0xBE);
    t.Psg(0, 254);
    t.Psg(8, 15);
    auto loud = [&] {
        const int16_t* out = t.Blocks(2);
        int peak = 0;
        for (int j = 0; j < t.m.sound.stream.blockLength; j++) peak = std::max(peak, std::abs(int(out[j])));
        return peak;
    };
    EXPECT_GT(loud(), 7000);
    SoundDriver const& d = *t.m.sound.driver;
    d.ToggleMute(t.m);
    EXPECT_EQ(loud(), 0);
    t.Psg(0, 100);   // a new note while muted
    t.Psg(8, 14);
    d.ToggleMute(t.m);
    EXPECT_GT(loud(), 5000);
    EXPECT_EQ(t.sb().channels[0].voice, 3);   // period 100, 1118.6 Hz: the 880 Hz band
    EXPECT_EQ(t.sb().voices[3].rate, 111860 * 441 / 880);
    d.Pause(t.m);
    EXPECT_EQ(loud(), 0);
    d.Resume(t.m);
    EXPECT_GT(loud(), 5000);
}

TEST(SoundBlaster, VolumeKeysStopAtTheirEnds) {
    SoundMachine t(nullptr, 3, 200);   // -volume 200: Init clamps it to 15
    EXPECT_EQ(t.m.sound.MasterVolume, 15);
    t.m.sound.driver->VolumeUp(t.m);
    EXPECT_EQ(t.m.sound.MasterVolume, 15);
    for (int i = 0; i < 20; i++) t.m.sound.driver->VolumeDown(t.m);
    EXPECT_EQ(t.m.sound.MasterVolume, 0);
    EXPECT_EQ(SbVoiceGain(t.host.devices.soundBlaster), 0);
    t.m.sound.driver->VolumeUp(t.m);
    EXPECT_EQ(t.m.sound.MasterVolume, 1);
}

TEST(SoundBlaster, ClickMovesTheSpeakerUnlessMuted) {
    for (bool noCard : {false, true}) {   // the stand-in driver clicks the same way
        SoundMachine t(noCard ? "T6" : nullptr, 3, 15, 0, nullptr, 3);
        EXPECT_EQ(t.m.sound.driver == &AdlibDriver, noCard);
        PcSpeaker& speaker = t.host.devices.speaker;
        speaker.port61 = 0x01;
        t.m.sound.driver->SetClick(t.m, 0x80);
        EXPECT_EQ(SpeakerReadPort61(speaker), 0x02);
        t.m.sound.driver->SetClick(t.m, 0);
        EXPECT_EQ(SpeakerReadPort61(speaker), 0x00);
        t.m.sound.driver->ToggleMute(t.m);
        t.m.sound.driver->SetClick(t.m, 0x80);
        EXPECT_EQ(SpeakerReadPort61(speaker), 0x00) << "muted";
    }
}

// Any register stream: every voice stays inside its loop and every volume in
// range, at every quality (also 11111 Hz, where a high tone steps more than
// a whole loop per sample) and with interpolation.
TEST(SoundBlaster, RandomRegisterStreamsStayInRange) {
    std::mt19937 random(12345);
    for (int quality : {1, 3, 5}) {
        SoundMachine t(nullptr, quality);
        for (int round = 0; round < 400; round++) {
            for (int w = 0; w < 64; w++) {
                const uint8_t value = uint8_t(random());
                if (random() % 3) t.Psg(uint8_t(random() % 16), value);
                else t.Scc(uint8_t(random()), value);
            }
            t.Blocks(1);
            for (const WaveVoice& v : t.sb().voices) {
                if (!v.active) continue;
                ASSERT_LT(v.position, v.loopLength);
                ASSERT_GE(v.volume, 0);
                ASSERT_LE(v.volume, 255);
            }
        }
        // A tone at period 6 (18643 Hz) plays its 25-sample loop.
        t.Psg(7, 0xBE);
        t.Psg(0, 6);
        t.Psg(1, 0);
        t.Psg(8, 15);
        t.Blocks(4);
        EXPECT_LT(t.sb().voices[4].position, 25u);
    }
}

}  // namespace
