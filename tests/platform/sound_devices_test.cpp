// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's sound devices as software: the speaker's click, tone and beep, the
// Sound Blaster card's DSP and mixer chip, and the audio queue's pacing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/pc_speaker.h"
#include "platform/pcm_pacing.h"
#include "platform/sound_blaster_card.h"
#include "tests/support/wav_analysis.h"

namespace {

constexpr int Rate = 22222;

// n samples of the speaker as 16-bit steps.
WavFile Render(PcSpeaker& s, int n) {
    WavFile w;
    w.rate = Rate;
    std::vector<int32_t> acc(size_t(n), 0);
    SpeakerRender(s, acc.data(), n, 1);
    for (int32_t a : acc) w.samples.push_back(a);
    return w;
}

TEST(PcSpeaker, DataBitAloneClicksOnceEachWay) {
    PcSpeaker s;
    SpeakerSetRate(s, Rate);
    EXPECT_EQ(PeakAbs(Render(s, 1000), 0, 1000), 0);
    SpeakerWritePort61(s, 0x02);
    WavFile on = Render(s, 4000);
    EXPECT_GT(on.samples[0], 7000);                       // the cone jumps out...
    EXPECT_LT(std::fabs(on.samples[3999]), 10);           // ...and the coupling lets it settle
    SpeakerWritePort61(s, 0x00);
    WavFile off = Render(s, 4000);
    EXPECT_LT(off.samples[0], -7000);
    EXPECT_EQ(off.samples[3999], 0);
}

TEST(PcSpeaker, GateAndDataPlayTheTimersSquareWave) {
    PcSpeaker s;
    SpeakerSetRate(s, Rate);
    SpeakerSetDivisor(s, 2712);   // 1193182 / 2712 = 440 Hz
    SpeakerWritePort61(s, 0x03);
    WavFile w = Render(s, 8192);
    EXPECT_NEAR(PeakFrequency(w, 0, 8192, 300, 600, 0.5), 440, 4.4);
    SpeakerWritePort61(s, 0x00);
    WavFile after = Render(s, 8000);
    EXPECT_LT(PeakAbs(after, 4000, 4000), 10);
}

TEST(PcSpeaker, BeepPlaysForItsTimeThenStops) {
    PcSpeaker s;
    SpeakerSetRate(s, Rate);
    SpeakerBeep(s, 440, 100);
    WavFile w = Render(s, Rate / 2);
    EXPECT_NEAR(PeakFrequency(w, 0, Rate / 10, 300, 600, 1), 440, 6);
    EXPECT_GT(Rms(w, 0, Rate / 10), 3000);
    EXPECT_LT(PeakAbs(w, Rate / 10 + 2000, 4000), 10);
}

TEST(SoundBlasterCard, VersionsByTypeAndTheMixerChip) {
    struct Case {
        int type;
        int version;
        bool mixer;
    };
    const Case cases[] = {{1, 0x105, false}, {2, 0x201, false}, {3, 0x302, true},
                          {5, 0x302, true},  {6, 0x405, true},  {0, 0x405, true}, {77, 0x405, true}};
    for (const Case& c : cases) {
        SoundBlasterCard card;
        InstallSoundBlaster(card, 0x220, c.type);
        EXPECT_EQ(SbDspVersion(card), -1);   // not reset yet
        EXPECT_FALSE(SbResetDsp(card, 0x240));
        EXPECT_TRUE(SbResetDsp(card, 0x220));
        EXPECT_EQ(SbDspVersion(card), c.version) << c.type;
        EXPECT_EQ(SbHasMixer(card), c.mixer) << c.type;
    }
    SoundBlasterCard none;
    InstallSoundBlaster(none, 0, 6);
    EXPECT_FALSE(SbResetDsp(none, 0));
}

TEST(SoundBlasterCard, MixerChipGain) {
    SoundBlasterCard sb16;
    InstallSoundBlaster(sb16, 0x220, 6);
    SbMixerWrite(sb16, 0x32, 0xF0);
    const int32_t cases[][2] = {{15, 65536}, {10, 20724}, {1, 2609}, {0, 0}};
    for (const auto& c : cases) {
        SbMixerWrite(sb16, 0x30, uint8_t(c[0] << 4));
        EXPECT_EQ(SbVoiceGain(sb16), c[1]) << c[0];
    }
    SoundBlasterCard pro;
    InstallSoundBlaster(pro, 0x220, 3);
    SbMixerWrite(pro, 0x22, 0xFF);
    SbMixerWrite(pro, 0x04, 0x00);   // voice off
    EXPECT_EQ(SbVoiceGain(pro), 0);
    SoundBlasterCard sb20;   // no mixer: writes go nowhere, the gain is unity
    InstallSoundBlaster(sb20, 0x220, 2);
    SbMixerWrite(sb20, 0x22, 0x00);
    EXPECT_EQ(SbVoiceGain(sb20), 65536);
}

TEST(PcmPacing, HoldsTheQueueNearItsTarget) {
    PcmPacing p;
    StartPcmPacing(p, 22222, 30, 4);   // 666 samples, band 88
    for (int i = 0; i < 100; i++) EXPECT_EQ(PacingCorrection(p, 666), 0);
    int corrections = 0;
    for (int i = 0; i < 100; i++) corrections += PacingCorrection(p, 1000);
    EXPECT_LT(corrections, -50);   // too deep: samples are dropped
    StartPcmPacing(p, 22222, 30, 4);
    corrections = 0;
    for (int i = 0; i < 100; i++) corrections += PacingCorrection(p, 300);
    EXPECT_GT(corrections, 50);    // too shallow: samples are repeated
    // A burst of one frame's blocks and then the drain averages out.
    StartPcmPacing(p, 22222, 30, 4);
    corrections = 0;
    for (int i = 0; i < 240; i++) corrections += PacingCorrection(p, 666 + ((i % 3) - 1) * 188);
    EXPECT_EQ(corrections, 0);
}

}  // namespace
