// SPDX-License-Identifier: GPL-3.0-or-later
// Our sound cartridges on the AWE32 back-end (-sound 5) through
// tavo-headless --wav: the start-up messages, the PSG tones and the SCC at
// their pitches, the envelope curves, and silence after the mute.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/sound_recording.h"

namespace {

constexpr double CardRate = 44100;
constexpr double FrameSamples = CardRate / 50;
// 8192 samples, about 0.19 s at 44100 Hz.
constexpr size_t Window = 8192;
constexpr double Quiet = 20;

}  // namespace

TEST(Awe32Output, StartUpMessages) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    struct Case {
        const char* options;
        const char* blaster;
        const char* line;
    };
    const Case cases[] = {
        {"-sound 5", nullptr, "Detecting sound card... Sound Blaster AWE32 found at 0x620"},
        {"-sound 255", "A220 I5 D1 H5 P330 T6 E640", "Detecting sound card... Sound Blaster AWE32 found at 0x640"},
        {"-sound 255", nullptr, "Detecting sound card... Sound Blaster 16 found at 0x220"},
        {"-sound 5", "A220 T5 E620", "Detecting sound card... Not found"},
        {"-sound 255", "T6 E620", "Detecting sound card... OPL3 found at 0x388"},
    };
    for (const Case& c : cases) {
        // BLASTER is cleared after each run so that no later case or test inherits it.
        if (c.blaster) setenv("BLASTER", c.blaster, 1);
        else unsetenv("BLASTER");
        const ProgramResult r = RunHeadless(std::string(c.options) + " --frames 1");
        unsetenv("BLASTER");
        // The newline makes a match cover the whole line, not just a line with the same start.
        EXPECT_NE(r.output.find(std::string(c.line) + "\n"), std::string::npos) << c.options << "\n" << r.output;
    }
}

// Without reverb, so that each note ends where the script ends it.
TEST(Awe32Output, PsgTonesAndEnvelopes) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    const Recording r = Record("sound_psg.rom", 1000, "-sound 5 -reverb 0");
    ASSERT_TRUE(r.wav.ok) << r.run.output;
    ASSERT_EQ(r.wav.rate, int(CardRate));
    // Onset finds the first sound after frame 100; stepping back 25 frames makes segment n start
    // 25n frames after origin, e.g. segment 2's window starts 52 frames (45864 samples) in, 2
    // frames past its edge.
    const size_t origin = Onset(r.wav, 100, FramesAfter(0, 100, CardRate)) - size_t(25 * FrameSamples);
    for (int segment = 1; segment <= 3; segment++) {
        const size_t from = FramesAfter(origin, 25.0 * segment + 2, CardRate);
        const double hz = PeakFrequency(r.wav, from, Window, 300, 600, 0.5);
        EXPECT_TRUE(NearPitch2(hz, 440)) << "segment " << segment << ": " << hz << " Hz";
        EXPECT_GT(Rms(r.wav, from, Window), 200) << segment;
    }
    // Segments 4 and 5 must be silent here because reverb is 0; the next test shows that reverb
    // would fill them.
    for (int segment = 4; segment <= 5; segment++)
        EXPECT_LT(Rms(r.wav, FramesAfter(origin, 25.0 * segment + 2, CardRate), Window), Quiet) << segment;

    ExpectEnvelopeShapes(r.wav, origin, CardRate, Quiet);
}

// The note before the out-of-range period rings on in the reverb, as much as
// -reverb sends into it.
TEST(Awe32Output, ReverbRingsOnAfterTheNote) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    double tail[2] = {};
    // full = 0 runs without reverb and full = 1 with -reverb 100; both measure the same segment-4
    // window after the note has ended.
    for (int full = 0; full <= 1; full++) {
        const Recording r = Record("sound_psg.rom", 300, full ? "-sound 5 -reverb 100" : "-sound 5 -reverb 0");
        ASSERT_TRUE(r.wav.ok) << r.run.output;
        const size_t origin = Onset(r.wav, 100, FramesAfter(0, 100, CardRate)) - size_t(25 * FrameSamples);
        tail[full] = Rms(r.wav, FramesAfter(origin, 25.0 * 4 + 2, CardRate), Window);
    }
    EXPECT_LT(tail[0], Quiet);
    EXPECT_GT(tail[1], 100);
}

// FluidSynth's voices, reverb and chorus render in emulated time.
TEST(Awe32Output, TheSameProgramGivesTheSameWavFile) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    const Recording a = Record("sound_scc.rom", 220, "-sound 5 -chorus 50 -stereo 100");
    const Recording b = Record("sound_scc.rom", 220, "-sound 5 -chorus 50 -stereo 100");
    ASSERT_TRUE(a.wav.ok) << a.run.output;
    EXPECT_GT(Rms(a.wav, FramesAfter(0, 200, CardRate), 4000), 200);
    // The two runs of the same program must give byte-identical WAV files.
    EXPECT_TRUE(a.bytes == b.bytes);
}

TEST(Awe32Output, SccAtItsPitchAndSilenceAfterMute) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    // The presses at frames 230 and 232 fall between the measurements at 215 and 245.
    const Recording r = Record("sound_scc.rom", 270, "-sound 5 --press 230:RCTRL:6 --press 232:42:1");
    ASSERT_TRUE(r.wav.ok) << r.run.output;
    const size_t onset = Onset(r.wav, 100, FramesAfter(0, 100, CardRate));
    const double hz = PeakFrequency(r.wav, onset + 2000, Window, 300, 600, 0.5);
    EXPECT_TRUE(NearPitch2(hz, 440)) << hz << " Hz";
    EXPECT_GT(Rms(r.wav, FramesAfter(0, 215, CardRate), 4000), 200) << "before the mute";
    EXPECT_LT(Rms(r.wav, FramesAfter(0, 245, CardRate), 4000), Quiet) << "after the mute";
}
