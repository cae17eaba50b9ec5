// SPDX-License-Identifier: GPL-3.0-or-later
// FM-PAC music from our cartridges, played through tavo-headless --wav on the
// C-BIOS ROMs with FMPAC.ROM and the Sound Blaster (-sound 255 finds it): on
// the OPL (-fmpac 1), on the General MIDI synthesiser (-fmpac 2) and split
// (-fmpac 3), and what the WAV files hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "platform/mpu401.h"
#include "tests/support/sound_recording.h"

namespace {

constexpr double Rate = 22222;
constexpr double FrameSamples = Rate / 50;
constexpr size_t Window = 4096;
constexpr double OplClock = 49716;   // the OPL's sample rate, its F-number unit

// F-numbers 290, 345 and 435 in block 3: about A3, C4 and E4.
constexpr int FNumbers[3] = {290, 345, 435};
constexpr int Instruments = 16;
constexpr int ScaleNotes = 3 * Instruments;
constexpr int ScaleFrames = 1000;

double NoteHz(int fnumber, int block) {
    return fnumber * OplClock * (1 << block) / (1 << 20) * 2;
}

bool HaveSoundFont() {
    return std::filesystem::exists(DefaultSoundFont);
}

size_t At(size_t origin, double frames) {
    return origin + size_t(frames * FrameSamples);
}

// A spectral peak at the note in the window from..from + count: the strongest
// frequency within a semitone either side of f lies within 2 % of it (so it
// is a true maximum, not an edge of the band), and it is not lost in the
// noise under the strongest component.
bool PeakAtNote(const WavFile& w, size_t from, size_t count, double f, std::string& seen) {
    const double top = PeakFrequency(w, from, count, 0.45 * f, std::min(12.5 * f, Rate / 2 - 50), 4);
    const double strongest = Magnitude(w, from, count, PeakFrequency(w, from, count, top - 4, top + 4, 0.25));
    const double hz = PeakFrequency(w, from, count, f / 1.06, f * 1.06, 0.25);
    const bool peak = Magnitude(w, from, count, hz) > strongest * 0.05;
    seen += " " + std::to_string(hz) + (peak ? " Hz" : " Hz (weak)");
    return std::fabs(hz - f) <= f * 0.02 && peak;
}

// The note's first 4096 samples, or else one of its halves: a modulation
// that decays within the note can swing the fundamental through zero and
// split its peak in the longer window.
void ExpectPeakAtNote(const WavFile& w, size_t from, double f, const std::string& what) {
    std::string seen;
    if (PeakAtNote(w, from, Window, f, seen)) return;
    if (PeakAtNote(w, from, Window / 2, f, seen)) return;
    if (PeakAtNote(w, from + size_t(5 * FrameSamples), Window / 2, f, seen)) return;
    ADD_FAILURE() << what << ": no peak at " << f << " Hz; found" << seen;
}

// The scale cartridge: each instrument 1..15, then the user instrument,
// plays A3, C4 and E4, a note every 15 frames, key-on 3 frames after the
// last key-off; then the organ holds A4 at volumes 0, 4 and 8 and goes off.
class FmScale : public testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() {
        if (!HaveCbios()) return;
        for (int route = 1; route <= 2; route++)
            if (route == 1 || HaveSoundFont())
                recordings[route] = new Recording(
                    Record("sound_fm_scale.rom", ScaleFrames, "-sound 255 -fmpac " + std::to_string(route)));
    }
    static void TearDownTestSuite() {
        for (Recording*& r : recordings) {
            delete r;
            r = nullptr;
        }
    }
    void SetUp() override {
        if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
        if (!recordings[GetParam()]) GTEST_SKIP() << "no General MIDI SoundFont installed";
        ASSERT_TRUE(wav().ok) << recordings[GetParam()]->run.output;
        // The first key-on comes 3 frames after the script starts.
        origin = Onset(wav(), 300) - size_t(3 * FrameSamples);
    }
    const WavFile& wav() const { return recordings[GetParam()]->wav; }
    // A window inside note k, a frame after its key-on.
    size_t Note(int k) const { return At(origin, 3 + 15.0 * k + 1); }
    size_t Organ(int step) const { return At(origin, 3 + 15.0 * ScaleNotes + 15 * step + 2); }

    static Recording* recordings[3];
    size_t origin = 0;
};
Recording* FmScale::recordings[3] = {};

TEST_P(FmScale, EveryInstrumentPlaysTheNotesWritten) {
    for (int k = 0; k < ScaleNotes; k++) {
        const int instrument = (k / 3 + 1) & 15;
        ExpectPeakAtNote(wav(), Note(k), NoteHz(FNumbers[k % 3], 3),
                         "instrument " + std::to_string(instrument) + " note " + std::to_string(k % 3));
    }
}

TEST_P(FmScale, VolumeNibblesLowerTheLevelAndKeyOffEndsTheNote) {
    const double level[4] = {Rms(wav(), Organ(0), Window), Rms(wav(), Organ(1), Window),
                             Rms(wav(), Organ(2), Window), Rms(wav(), Organ(3), Window)};
    ASSERT_GT(level[0], 500);
    ExpectPeakAtNote(wav(), Organ(0), NoteHz(290, 4), "the organ's A4");
    if (GetParam() == 1) {
        // 3 dB a step: volume 4 is 12 dB down, volume 8 is 24 dB down.
        EXPECT_NEAR(level[1] / level[0], 0.251, 0.025);
        EXPECT_NEAR(level[2] / level[0], 0.063, 0.008);
    } else {
        EXPECT_LT(level[1], level[0] * 0.8);
        EXPECT_LT(level[2], level[1] * 0.8);
    }
    EXPECT_LT(level[3], level[0] * 0.1) << "after the key-off";
}

INSTANTIATE_TEST_SUITE_P(Routes, FmScale, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& p) {
                             return p.param == 1 ? std::string("Opl") : std::string("Midi");
                         });

// The rhythm cartridge: the piano's A4 for 30 frames, then from frame 60 the
// bass drum, snare, tom, cymbal and high-hat, one every 20 frames, each held
// for 10.
class FmRhythm : public testing::Test {
protected:
    static constexpr int Frames = 400;
    void SetUp() override {
        if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    }
    static size_t Origin(const WavFile& w) { return Onset(w, 300); }
    static size_t Drum(const WavFile& w, int d) { return At(Origin(w), 60 + 20.0 * d + 1); }
};

TEST_F(FmRhythm, DrumsSoundOnTheOpl) {
    const Recording r = Record("sound_fm_rhythm.rom", Frames, "-sound 255 -fmpac 1");
    ASSERT_TRUE(r.wav.ok) << r.run.output;
    ExpectPeakAtNote(r.wav, At(Origin(r.wav), 5), NoteHz(290, 4), "the piano's A4");
    const double quiet = Rms(r.wav, At(Origin(r.wav), 52), size_t(6 * FrameSamples));
    for (int d = 0; d < 5; d++)
        EXPECT_GT(Rms(r.wav, Drum(r.wav, d), size_t(4 * FrameSamples)), 100 + 4 * quiet) << "drum " << d;
}

// Split: the same melody as on the OPL alone, sample for sample, until the
// first drum; from there the General MIDI drums sound as well.
TEST_F(FmRhythm, SplitRoutePlaysTheMelodyOnTheOplAndTheDrumsOnBoth) {
    if (!HaveSoundFont()) GTEST_SKIP() << "no General MIDI SoundFont installed";
    const Recording opl = Record("sound_fm_rhythm.rom", Frames, "-sound 255 -fmpac 1");
    const Recording split = Record("sound_fm_rhythm.rom", Frames, "-sound 255 -fmpac 3");
    const Recording midi = Record("sound_fm_rhythm.rom", Frames, "-sound 255 -fmpac 2");
    ASSERT_TRUE(opl.wav.ok && split.wav.ok && midi.wav.ok) << split.run.output;
    const size_t firstDrum = At(Origin(opl.wav), 60);
    ASSERT_EQ(Origin(split.wav), Origin(opl.wav));
    ASSERT_EQ(split.wav.samples.size(), opl.wav.samples.size());
    EXPECT_TRUE(std::equal(opl.wav.samples.begin(), opl.wav.samples.begin() + std::ptrdiff_t(firstDrum),
                           split.wav.samples.begin()));
    for (int d = 0; d < 5; d++) {
        const size_t from = Drum(opl.wav, d), count = size_t(4 * FrameSamples);
        double difference = 0;
        for (size_t i = from; i < from + count; i++) {
            const double e = split.wav.samples[i] - opl.wav.samples[i];
            difference += e * e;
        }
        const double added = std::sqrt(difference / double(count));
        EXPECT_GT(added, 50) << "drum " << d;
        // What was added is the General MIDI drum, as the MIDI route plays it.
        EXPECT_NEAR(added, Rms(midi.wav, Drum(midi.wav, d), count), 0.35 * added) << "drum " << d;
    }
}

TEST(FmMidiOutput, SameProgramGivesTheSameWavFile) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    if (!HaveSoundFont()) GTEST_SKIP() << "no General MIDI SoundFont installed";
    const Recording a = Record("sound_fm_rhythm.rom", 300, "-sound 255 -fmpac 2");
    const Recording b = Record("sound_fm_rhythm.rom", 300, "-sound 255 -fmpac 2");
    ASSERT_TRUE(a.wav.ok);
    EXPECT_GT(Rms(a.wav, 0, a.wav.samples.size()), 100);
    EXPECT_TRUE(a.bytes == b.bytes);
}

// Without its SoundFont the MIDI route does not start: one line says so, and
// the music is silent on the MIDI and the split route alike.
TEST(FmMidiOutput, MissingSoundFontSaysSoAndLeavesTheMusicSilent) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    for (const char* route : {"2", "3"}) {
        const Recording r = Record("sound_fm_rhythm.rom", 250,
                                   std::string("-fmpac ") + route + " -soundfont /nonexistent/gm.sf2");
        ASSERT_TRUE(r.wav.ok) << r.run.output;
        EXPECT_EQ(r.run.status, 0);
        const std::string line = "No SoundFont at /nonexistent/gm.sf2: MIDI music is off\n";
        const size_t at = r.run.output.find(line);
        EXPECT_NE(at, std::string::npos) << r.run.output;
        EXPECT_EQ(r.run.output.find(line, at + 1), std::string::npos) << "said once";
        EXPECT_EQ(PeakAbs(r.wav, 0, r.wav.samples.size()), 0) << "route " << route;
    }
}

}  // namespace
