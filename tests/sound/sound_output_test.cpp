// SPDX-License-Identifier: GPL-3.0-or-later
// Our sound cartridges played through tavo-headless --wav on the C-BIOS ROMs,
// on the Sound Blaster (-sound 255 finds it) unless a test says otherwise, and
// what the WAV files hold: pitch, silence, noise, envelope curves, the SCC
// waveform, mute and volume keys, sample formats and determinism.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/sound_recording.h"

namespace {

constexpr double Rate = 22222;                  // quality 3 as the card plays it
constexpr double FrameSamples = Rate / 50;
constexpr double Full = 32000.0 * 127 / 512;    // a PSG square at volume 15, unity gain
constexpr size_t Window = 8192;

size_t At(size_t origin, double frames) {
    return origin + size_t(frames * FrameSamples);
}

bool NearPitch(double hz, double expected) {
    return std::fabs(hz - expected) <= expected * 0.01;
}

}  // namespace

// The PSG timeline: 25 frames each of silence, tone A, B and C at period 254,
// tone A at period 1 and 0, and noise; then 40 frames per envelope shape.
class PsgTimeline : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (HaveCbios()) recording = new Recording(Record("sound_psg.rom", 1000, "-sound 255"));
    }
    static void TearDownTestSuite() {
        delete recording;
        recording = nullptr;
    }
    void SetUp() override {
        if (!recording) GTEST_SKIP() << "no C-BIOS ROMs in the build";
        ASSERT_TRUE(recording->wav.ok) << recording->run.output;
        ASSERT_EQ(recording->wav.rate, int(Rate));
        ASSERT_EQ(recording->wav.bits, 16);
        ASSERT_EQ(recording->wav.channels, 1);
        // The script's frame 0: 25 frames before tone A starts.
        origin = Onset(recording->wav, 500) - size_t(25 * FrameSamples);
    }
    // A window inside segment k of 25 frames, clear of its edges.
    size_t Segment(int k) const { return At(origin, 25.0 * k + 2); }
    const WavFile& wav() const { return recording->wav; }

    static Recording* recording;
    size_t origin = 0;
};
Recording* PsgTimeline::recording = nullptr;

TEST_F(PsgTimeline, Period254IsA440OnEachToneChannel) {
    EXPECT_EQ(PeakAbs(wav(), Segment(0), Window), 0) << "silence before the first tone";
    for (int channel = 0; channel < 3; channel++) {
        const double hz = PeakFrequency(wav(), Segment(1 + channel), Window, 300, 600, 0.5);
        EXPECT_TRUE(NearPitch(hz, 440)) << "channel " << channel << ": " << hz << " Hz";
        EXPECT_NEAR(Rms(wav(), Segment(1 + channel), Window), Full, Full * 0.02);
    }
}

TEST_F(PsgTimeline, TonePeriodsOneAndZeroAreSilent) {
    EXPECT_EQ(PeakAbs(wav(), Segment(4), Window), 0);
    EXPECT_EQ(PeakAbs(wav(), Segment(5), Window), 0);
}

TEST_F(PsgTimeline, NoiseIsBroadband) {
    const size_t from = Segment(6);
    const double rms = Rms(wav(), from, Window);
    EXPECT_GT(rms, Full * 0.5);
    // No frequency stands out as a tone's would (a tone's peak is 1.4 x RMS),
    // and the low, middle and high bands all carry energy.
    double bands[3] = {};
    const double edges[4] = {200, 1000, 3000, 6000};
    for (int b = 0; b < 3; b++) {
        int points = 0;
        for (double hz = edges[b]; hz < edges[b + 1]; hz += 97, points++) {
            const double m = Magnitude(wav(), from, Window, hz);
            EXPECT_LT(m, rms * 0.2) << hz << " Hz";
            bands[b] += m;
        }
        bands[b] /= points;
    }
    for (int b = 0; b < 3; b++) EXPECT_GT(bands[b], bands[0] * 0.1) << "band " << b;
}

// Each shape over its first four ramps: F falls, R rises, S is silent, H holds
// the loudest level.
TEST_F(PsgTimeline, EachEnvelopeShapeFollowsItsCurve) {
    const char* curves[16] = {"FSSS", "FSSS", "FSSS", "FSSS", "RSSS", "RSSS", "RSSS", "RSSS",
                              "FFFF", "FSSS", "FRFR", "FHHH", "RRRR", "RHHH", "RFRF", "RSSS"};
    // Envelope period 1200 steps 101774/65536 levels per block of 188 samples.
    const double ramp = 30.0 * 65536 / 101774 * 188;
    for (int shape = 0; shape < 16; shape++) {
        const size_t start = At(origin, 175 + 40.0 * shape);
        std::string seen;
        for (int r = 0; r < 4; r++) {
            const double a = Rms(wav(), start + size_t((r + 0.2) * ramp), 120);
            const double b = Rms(wav(), start + size_t((r + 0.8) * ramp), 120);
            char c = '?';
            if (a < 1 && b < 1) c = 'S';
            else if (a > Full * 0.9 && b > Full * 0.9) c = 'H';
            else if (a > 4 * b && a > Full * 0.02) c = 'F';
            else if (b > 4 * a && b > Full * 0.02) c = 'R';
            seen += c;
        }
        EXPECT_EQ(seen, curves[shape]) << "shape " << shape;
    }
}

// On the Sound Blaster and on the chips themselves.
TEST(SoundOutput, SccChannelPlaysItsWaveformAtItsPitch) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    for (const char* sound : {"-sound 255", "-sound 6"}) {
        const Recording r = Record("sound_scc.rom", 250, sound);
        ASSERT_TRUE(r.wav.ok) << r.run.output;
        const size_t from = Onset(r.wav, 500) + 2000;
        const double hz = PeakFrequency(r.wav, from, Window, 300, 600, 0.5);
        EXPECT_TRUE(NearPitch(hz, 440)) << sound << ": " << hz << " Hz";
        const double exact = PeakFrequency(r.wav, from, Window, hz - 0.5, hz + 0.5, 0.02);

        // One period folded from many, against the written waveform.
        const double written[32] = {0,  37,  67,  84,  88,  82,  70,  59,  55,  59,  70,
                                    82, 88,  84,  67,  37,  0,   -37, -67, -84, -88, -82,
                                    -70, -59, -55, -59, -70, -82, -88, -84, -67, -37};
        double folded[32] = {};
        int counts[32] = {};
        for (size_t i = 0; i < Window; i++) {
            const double phase = std::fmod(double(i) * exact / r.wav.rate, 1.0);
            const int bin = int(phase * 32) & 31;
            folded[bin] += r.wav.samples[from + i];
            counts[bin]++;
        }
        double best = -1;
        for (int shift = 0; shift < 32; shift++) {
            double dot = 0, a2 = 0, b2 = 0;
            for (int k = 0; k < 32; k++) {
                const double a = folded[k] / std::max(counts[k], 1), b = written[(k + shift) & 31];
                dot += a * b;
                a2 += a * a;
                b2 += b * b;
            }
            best = std::max(best, dot / std::sqrt(a2 * b2));
        }
        EXPECT_GT(best, 0.97) << sound;
    }
}

// F11 three times (15 -> 12, 6 dB), Right Ctrl + F8 to mute and again to
// unmute, F12 three times: on the Sound Blaster and on the chips themselves,
// whose volume-15 square is 40 % of full scale from peak to peak.
TEST(SoundOutput, MuteAndVolumeKeysAct) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    struct Case {
        const char* sound;
        double rate, full;
    };
    const Case cases[] = {{"-sound 255", Rate, Full}, {"-sound 6", 44100, 0.2 * 32767}};
    const std::string keys =
        "--press 200:57:1 --press 204:57:1 --press 208:57:1 "
        "--press 230:RCTRL:6 --press 232:42:1 --press 260:RCTRL:6 --press 262:42:1 "
        "--press 290:58:1 --press 294:58:1 --press 298:58:1";
    for (const Case& c : cases) {
        const Recording r = Record("sound_tone.rom", 340, std::string(c.sound) + " " + keys);
        ASSERT_TRUE(r.wav.ok) << r.run.output;
        const double frame = c.rate / 50;
        const size_t origin = Onset(r.wav, 500) - size_t(frame * 141);   // about frame 0
        auto at = [&](double fromFrame) { return origin + size_t(fromFrame * frame); };
        const size_t window = size_t(c.rate * 0.27);
        auto level = [&](double fromFrame) { return Rms(r.wav, at(fromFrame), window); };
        const double full = level(180);
        EXPECT_NEAR(full, c.full, c.full * 0.02) << c.sound;
        EXPECT_NEAR(level(214) / full, 0.501, 0.02) << c.sound;    // -6 dB
        EXPECT_EQ(PeakAbs(r.wav, at(240), window), 0) << c.sound;   // muted
        EXPECT_NEAR(level(270) / full, 0.501, 0.02) << c.sound;    // unmuted, still -6 dB
        EXPECT_NEAR(level(306) / full, 1.0, 0.02) << c.sound;
    }
}

TEST(SoundOutput, SameProgramGivesTheSameWavFile) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    const Recording a = Record("sound_psg.rom", 400);
    const Recording b = Record("sound_psg.rom", 400);
    ASSERT_TRUE(a.wav.ok);
    EXPECT_GT(Rms(a.wav, 0, a.wav.samples.size()), 100);
    EXPECT_TRUE(a.bytes == b.bytes);
}

// A Sound Blaster Pro has no 16-bit output: the stream is 8-bit unsigned.
TEST(SoundOutput, SoundBlasterProPlaysEightBitSamples) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    const Recording r = Record("sound_tone.rom", 250, "-sound 255", "A220 T3");
    ASSERT_TRUE(r.wav.ok) << r.run.output;
    EXPECT_NE(r.run.output.find("Sound Blaster Pro found at 0x220"), std::string::npos);
    EXPECT_EQ(r.wav.bits, 8);
    EXPECT_EQ(r.wav.rate, int(Rate));
    const size_t from = Onset(r.wav, 500) + 2000;
    EXPECT_TRUE(NearPitch(PeakFrequency(r.wav, from, Window, 300, 600, 0.5), 440));
    // acc >> 17: a volume-15 square is 32000 x 127 >> 17 = 31 steps of 256.
    EXPECT_NEAR(PeakAbs(r.wav, from, Window), 31 * 256, 256);
}

TEST(SoundOutput, StartUpMessagesOfTheSoundCard) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    struct Case {
        const char* options;
        const char* blaster;
        const char* line;   // null: no sound card line at all
    };
    const Case cases[] = {
        {"", nullptr, "Sound chips synthesised at 44100 Hz"},
        {"-sound 6 -soundrate 48000", nullptr, "Sound chips synthesised at 48000 Hz"},
        {"-sound 0", nullptr, nullptr},
        {"-sound 3", nullptr, "Detecting sound card... Sound Blaster 16 found at 0x220"},
        {"-sound 255", nullptr, "Detecting sound card... Sound Blaster 16 found at 0x220"},
        {"-sound 3", "A240 T3", "Detecting sound card... Sound Blaster Pro found at 0x240"},
        {"-sound 3", "a220\tt2", "Detecting sound card... Sound Blaster 2.0 found at 0x220"},
        {"-sound 3", "I5 D1 H5 T6", "Detecting sound card... Not found"},
        {"-sound 3", "A220 T1", "Detecting sound card... Not found"},
        {"-sound 3", "A99999999999 T6", "Detecting sound card... Sound Blaster 16 found at 0xFFFF"},
        {"-sound 1", nullptr, "Detecting sound card... PC Speaker found"},
        {"-sound 2", nullptr, "Detecting sound card... OPL3 found at 0x388"},
        {"-sound 2", "A220 T1", "Detecting sound card... OPL2 found at 0x388"},
        {"-sound 255", "I5 D1 H5 T6", "Detecting sound card... OPL3 found at 0x388"},
    };
    for (const Case& c : cases) {
        if (c.blaster) setenv("BLASTER", c.blaster, 1);
        else unsetenv("BLASTER");
        const ProgramResult r = RunHeadless(std::string(c.options) + " --frames 1");
        unsetenv("BLASTER");
        EXPECT_EQ(r.status, 0);
        const bool detecting = r.output.find("Detecting sound card") != std::string::npos;
        if (!c.line) EXPECT_FALSE(detecting) << c.options;
        else EXPECT_NE(r.output.find(std::string(c.line) + "\n"), std::string::npos)
                 << c.options << " BLASTER=" << (c.blaster ? c.blaster : "") << "\n" << r.output;
    }
}
