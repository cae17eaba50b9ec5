// SPDX-License-Identifier: GPL-3.0-or-later
// Our sound cartridges on the PC speaker back-end (-sound 1) through
// tavo-headless --wav: the one chosen channel at its pitch, the envelope
// heard as on and off, the SCC's frequency, silence when nothing qualifies.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/sound_recording.h"

namespace {

constexpr double FrameSamples = DefaultFrameSamples;
constexpr size_t Window = 8192;
constexpr double Loud = 3000;                  // RMS of the speaker's square wave is about 4000
constexpr double Quiet = 20;

// The PSG timeline: 25 frames each of silence, tone A, B and C at period 254,
// tone A at period 1 and 0, and noise; then 40 frames per envelope shape on
// tone A at period 32.
Recording RecordTimeline(const std::string& options, int frames) {
    return Record("sound_psg.rom", frames, "-sound 1 " + options);
}

}  // namespace

TEST(SpeakerOutput, DefaultListPlaysEachToneAndTheEnvelopeAsOnAndOff) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    const Recording r = RecordTimeline("", 1000);
    ASSERT_TRUE(r.wav.ok) << r.run.output;
    ASSERT_EQ(r.wav.rate, int(DefaultWavRate));
    const size_t origin = Onset(r.wav, 500) - size_t(25 * FrameSamples);
    for (int segment = 1; segment <= 3; segment++) {
        const size_t from = FramesAfter(origin, 25.0 * segment + 2);
        const double hz = PeakFrequency(r.wav, from, Window, 300, 600, 0.5);
        EXPECT_TRUE(NearPitch2(hz, 440)) << "segment " << segment << ": " << hz << " Hz";
        EXPECT_GT(Rms(r.wav, from, Window), Loud);
    }
    // Periods 1 and 0 are above the speaker's range; noise is not in the list.
    for (int segment = 4; segment <= 6; segment++)
        EXPECT_LT(Rms(r.wav, FramesAfter(origin, 25.0 * segment + 2), Window), Quiet) << segment;

    // Envelope period 1200 moves 0.64 levels per timer tick: a ramp of 30
    // levels lasts about 8 frames, and levels below 2 are silent.
    struct Case {
        int shape;
        double from, frames;
        bool heard;
    };
    const Case cases[] = {
        {0, 1, 4, true}, {0, 12, 25, false},    // fall, then silence
        {4, 3, 3, true}, {4, 12, 25, false},    // rise, then silence
        {11, 20, 15, true},                     // fall, then hold the loudest
        {13, 20, 15, true},                     // rise, then hold the loudest
    };
    for (const Case& c : cases) {
        const size_t from = FramesAfter(origin, 175 + 40.0 * c.shape + c.from);
        const size_t count = size_t(c.frames * FrameSamples);
        const double rms = Rms(r.wav, from, count);
        if (c.heard) {
            EXPECT_GT(rms, Loud) << "shape " << c.shape << " at frame " << c.from;
            EXPECT_TRUE(NearPitch2(PeakFrequency(r.wav, from, count, 3000, 4000, 1), 3495.6))
                << "shape " << c.shape;
        } else {
            EXPECT_LT(rms, Quiet) << "shape " << c.shape << " at frame " << c.from;
        }
    }
}

TEST(SpeakerOutput, OnlyTheListedChannelIsHeard) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    const Recording r = RecordTimeline("-spkch 2", 260);
    ASSERT_TRUE(r.wav.ok) << r.run.output;
    const size_t origin = Onset(r.wav, 500) - size_t(50 * FrameSamples);
    EXPECT_LT(Rms(r.wav, FramesAfter(origin, 27), Window), Quiet) << "tone A";
    const double hz = PeakFrequency(r.wav, FramesAfter(origin, 52), Window, 300, 600, 0.5);
    EXPECT_TRUE(NearPitch2(hz, 440)) << hz << " Hz";
    EXPECT_LT(Rms(r.wav, FramesAfter(origin, 77), Window), Quiet) << "tone C";
}

TEST(SpeakerOutput, SccChannelAtItsPitchAndSilentWhenMuted) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    // Right Ctrl + F8 at frame 230 mutes.
    const Recording r =
        Record("sound_scc.rom", 270, "-sound 1 -spkch 7 --press 230:RCTRL:6 --press 232:42:1");
    ASSERT_TRUE(r.wav.ok) << r.run.output;
    const size_t onset = Onset(r.wav, 500);
    const double hz = PeakFrequency(r.wav, onset + 2000, Window, 300, 600, 0.5);
    EXPECT_TRUE(NearPitch2(hz, 440)) << hz << " Hz";
    EXPECT_GT(Rms(r.wav, FramesAfter(0, 215), 4000), Loud) << "before the mute";
    EXPECT_LT(Rms(r.wav, FramesAfter(0, 245), 4000), Quiet) << "after the mute";
}
