// SPDX-License-Identifier: GPL-3.0-or-later
// Our sound cartridges on the Adlib back-end (-sound 2) through
// tavo-headless --wav: the PSG tones and the SCC at their pitches on the OPL,
// the envelope curves as total levels, silence out of range and after mute.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/sound_recording.h"

namespace {

constexpr double FrameSamples = DefaultFrameSamples;
constexpr size_t Window = 8192;
constexpr double Quiet = 20;

}  // namespace

TEST(AdlibOutput, PsgTonesAndEnvelopesOnTheOpl) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    const Recording r = Record("sound_psg.rom", 1000, "-sound 2");
    ASSERT_TRUE(r.wav.ok) << r.run.output;
    ASSERT_NE(r.run.output.find("OPL3 found at 0x388"), std::string::npos) << r.run.output;
    // The script starts after the C-BIOS's start, some 140 frames in.
    const size_t origin = Onset(r.wav, 100, FramesAfter(0, 100)) - size_t(25 * FrameSamples);
    for (int segment = 1; segment <= 3; segment++) {
        const size_t from = FramesAfter(origin, 25.0 * segment + 2);
        const double hz = PeakFrequency(r.wav, from, Window, 300, 600, 0.5);
        EXPECT_TRUE(NearPitch2(hz, 440)) << "segment " << segment << ": " << hz << " Hz";
        EXPECT_GT(Rms(r.wav, from, Window), 200) << segment;
    }
    // Periods 1 and 0 are above the OPL's range: the key goes off.
    for (int segment = 4; segment <= 5; segment++)
        EXPECT_LT(Rms(r.wav, FramesAfter(origin, 25.0 * segment + 2), Window), Quiet) << segment;

    // Each envelope level is 1.5 dB, so a ramp spans 45 dB.
    ExpectEnvelopeShapes(r.wav, origin, DefaultWavRate, Quiet);
}

TEST(AdlibOutput, SccOnTheOpl3AndSilenceAfterMute) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    const Recording r = Record("sound_scc.rom", 270, "-sound 2 --press 230:RCTRL:6 --press 232:42:1");
    ASSERT_TRUE(r.wav.ok) << r.run.output;
    const size_t onset = Onset(r.wav, 100, FramesAfter(0, 100));
    const double hz = PeakFrequency(r.wav, onset + 2000, Window, 300, 600, 0.5);
    EXPECT_TRUE(NearPitch2(hz, 440)) << hz << " Hz";
    EXPECT_GT(Rms(r.wav, FramesAfter(0, 215), 4000), 200) << "before the mute";
    EXPECT_LT(Rms(r.wav, FramesAfter(0, 245), 4000), Quiet) << "after the mute";
}

TEST(AdlibOutput, TheOpl2LeavesTheSccSilent) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    const Recording r = Record("sound_scc.rom", 250, "-sound 2", "A220 T1");
    ASSERT_TRUE(r.wav.ok) << r.run.output;
    EXPECT_NE(r.run.output.find("OPL2 found at 0x388"), std::string::npos) << r.run.output;
    EXPECT_LT(Rms(r.wav, FramesAfter(0, 150), size_t(90 * FrameSamples)), Quiet);
}
