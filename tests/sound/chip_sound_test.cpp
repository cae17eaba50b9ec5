// SPDX-License-Identifier: GPL-3.0-or-later
// Our probe cartridges played through tavo-headless --wav on the chips
// themselves (-sound 6, the default), and what the WAV files hold against
// what the chips make: the PSG's 3 dB amplitude steps, a sample played
// through an amplitude register, the envelope alone and fast, the SCC's
// pitch law and linear volume, the chips' balance, drums on time and dying
// away, no clicks at register changes and no aliases of a high tone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/mpu401.h"
#include "tests/support/sound_recording.h"

namespace {

constexpr double EngineRate = 44100;
constexpr double PsgToneClock = 1789772.5 / 16;   // a tone of period TP: this / TP Hz

size_t At(const WavFile& w, size_t origin, double frames) {
    return origin + size_t(frames * w.rate / 50);
}

size_t Frames(const WavFile& w, double frames) {
    return size_t(frames * w.rate / 50);
}

double Db(double level, double reference) {
    return 20 * std::log10(level / reference);
}

double Cents(double hz, double expected) {
    return 1200 * std::log2(hz / expected);
}

// A frequency to within a small fraction of a cent: the strongest between
// low and high, then refined.
double FinePitch(const WavFile& w, size_t from, size_t count, double low, double high) {
    const double coarse = PeakFrequency(w, from, count, low, high, (high - low) / 400);
    const double step = (high - low) / 400;
    return PeakFrequency(w, from, count, coarse - step, coarse + step, step / 200);
}

// The cartridge's frame 0: its first sound, which the script starts there.
size_t Origin(const WavFile& w) {
    return Onset(w, 300);
}

const Recording& Recorded(const char* rom, int frames, const std::string& options = "") {
    // A map's elements stay where they are: the references handed out hold.
    static std::map<std::string, Recording> made;
    const std::string key = std::string(rom) + " " + options;
    auto found = made.find(key);
    if (found == made.end()) found = made.emplace(key, Record(rom, frames, options)).first;
    return found->second;
}

bool HaveSoundFont() {
    return std::filesystem::exists(DefaultSoundFont);
}

}  // namespace

class ChipSound : public testing::Test {
protected:
    void SetUp() override {
        if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    }
    static const WavFile& Wav(const char* rom, int frames, const std::string& options = "") {
        const Recording& r = Recorded(rom, frames, options);
        EXPECT_TRUE(r.wav.ok) << r.run.output;
        EXPECT_EQ(r.wav.rate, int(EngineRate));
        return r.wav;
    }
};

// Tone A at 440 Hz, amplitudes 15 down to 1: each step 3 dB below the last,
// as the chip's table has it (amplitude 1 is 42 dB below 15), and 0 silent.
TEST_F(ChipSound, PsgAmplitudeStepsFollowTheChipsTable) {
    const WavFile& w = Wav("sound_levels.rom", 450);
    const size_t origin = Origin(w);
    auto level = [&](int amplitude) { return Rms(w, At(w, origin, 10.0 * (15 - amplitude) + 3), Frames(w, 5)); };
    const double full = level(15);
    EXPECT_NEAR(full, 0.2 * 32767, 0.02 * 32767) << "a square swinging 40 % of full scale";
    for (int a = 14; a >= 1; a--) EXPECT_NEAR(Db(level(a), full), -3.0 * (15 - a), 1.0) << "amplitude " << a;
    EXPECT_LT(level(0), full * 1e-3);
}

// Tone and noise off, the envelope alone on channel A at period 16: shape 8
// is a falling saw of 1789772.5 / 256 / 16 = 437 Hz, shape 10 a triangle of
// half that, both heard at a level near the square's.
TEST_F(ChipSound, EnvelopeAloneIsHeardAsABuzzer) {
    const WavFile& w = Wav("sound_levels.rom", 450);
    const size_t origin = Origin(w), saw = At(w, origin, 165), triangle = At(w, origin, 190);
    const double square = Rms(w, At(w, origin, 3), Frames(w, 5));
    EXPECT_NEAR(FinePitch(w, saw, 8192, 400, 480), 1789772.5 / 256 / 16, 0.5);
    EXPECT_NEAR(FinePitch(w, triangle, 8192, 200, 240), 1789772.5 / 512 / 16, 0.5);
    EXPECT_GT(Rms(w, saw, 8192), square * 0.3);
    EXPECT_GT(Rms(w, triangle, 8192), square * 0.3);
}

// Shape 14 at envelope period 50 over a tone: ramps of 7.15 ms, so the
// level (in 1 ms windows) swings its full depth at 69.9 Hz.
TEST_F(ChipSound, FastEnvelopeSwingsTheToneToItsFullDepth) {
    const WavFile& w = Wav("sound_levels.rom", 450);
    const size_t from = At(w, Origin(w), 225);
    const size_t ms = size_t(w.rate / 1000);
    std::vector<double> levels;
    for (size_t i = 0; i < 100; i++) levels.push_back(Rms(w, from + i * ms, ms));
    const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
    EXPECT_GT(Db(*high, *low), 17);
    // The loudest millisecond comes back once every 14.3 ms.
    WavFile envelope;
    envelope.rate = 1000;
    envelope.samples = levels;
    EXPECT_NEAR(PeakFrequency(envelope, 0, levels.size(), 40, 100, 0.1), 1789772.5 / 512 / 50, 3);
}

// The sample cartridge writes a 64-sample waveform of 4-bit amplitudes
// through channel A's register, 8124 samples a second. One period of the
// output, folded from many, has the shape those amplitudes make on the
// chip's 3 dB steps.
TEST_F(ChipSound, SamplePlayedThroughAnAmplitudeRegister) {
    const WavFile& w = Wav("psg_sample.rom", 300);
    const int wave[64] = {13, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14,
                          14, 14, 14, 14, 14, 14, 14, 15, 14, 14, 14, 14, 14, 14, 13, 13,
                          13, 12, 12, 11, 11, 11, 11, 11, 11, 11, 11, 11, 12, 12, 12, 12,
                          12, 11, 11, 11, 10, 10, 10, 9, 9, 10, 10, 11, 11, 12, 12, 13};
    double expected[64], mean = 0;
    for (int k = 0; k < 64; k++) {
        expected[k] = std::pow(2.0, (wave[k] - 15) / 2.0);
        mean += expected[k] / 64;
    }
    for (double& e : expected) e -= mean;
    const size_t from = w.samples.size() - 2 * w.rate, count = size_t(w.rate);
    const double f0 = FinePitch(w, from, count, 120, 135);
    double folded[64] = {};
    int counts[64] = {};
    for (size_t i = 0; i < count; i++) {
        const int bin = int(std::fmod(double(i) * f0 / w.rate, 1.0) * 64) & 63;
        folded[bin] += w.samples[from + i];
        counts[bin]++;
    }
    double best = -1;
    for (int shift = 0; shift < 64; shift++) {
        double dot = 0, a2 = 0, b2 = 0, foldedMean = 0;
        for (int k = 0; k < 64; k++) foldedMean += folded[k] / std::max(counts[k], 1) / 64;
        for (int k = 0; k < 64; k++) {
            const double a = folded[k] / std::max(counts[k], 1) - foldedMean, b = expected[(k + shift) & 63];
            dot += a * b;
            a2 += a * a;
            b2 += b * b;
        }
        best = std::max(best, dot / std::sqrt(a2 * b2));
    }
    EXPECT_GT(best, 0.95);
    EXPECT_GT(Rms(w, from, count), 1000) << "heard";
}

// SCC channel 1 at periods 16, 63, 254 and 509: 3579545 / 32 / (P + 1) Hz;
// then volumes 15, 10 and 5 in proportion.
TEST_F(ChipSound, SccPitchAndLinearVolume) {
    const WavFile& w = Wav("sound_scc_pitch.rom", 300);
    const size_t origin = Origin(w);
    const int periods[4] = {16, 63, 254, 509};
    for (int k = 0; k < 4; k++) {
        const double expected = 3579545.0 / 32 / (periods[k] + 1);
        const double hz = FinePitch(w, At(w, origin, 25.0 * k + 3), Frames(w, 20), expected * 0.98, expected * 1.02);
        EXPECT_NEAR(Cents(hz, expected), 0, 5) << "period " << periods[k] << ": " << hz << " Hz";
    }
    auto level = [&](int step) { return Rms(w, At(w, origin, 100 + 10.0 * step + 2), Frames(w, 6)); };
    EXPECT_NEAR(Db(level(1), level(0)), Db(10, 15), 1.0);
    EXPECT_NEAR(Db(level(2), level(0)), Db(5, 15), 1.0);
}

// Each chip alone at its loudest: the SCC's square 1.9 dB below the PSG's,
// the FM-PAC's flute 6.8 dB below, on the YM2413 itself as on the OPL, as
// the chips sound side by side in an MSX.
TEST_F(ChipSound, ChipsAreMixedAtTheMachinesLevels) {
    for (const char* route : {"-fmpac 1", "-fmpac 4"}) {
        const WavFile& w = Wav("sound_balance.rom", 330, route);
        const size_t origin = Origin(w);
        const double psg = Rms(w, At(w, origin, 5), Frames(w, 15));
        const double scc = Rms(w, At(w, origin, 40), Frames(w, 15));
        const double fm = Rms(w, At(w, origin, 75), Frames(w, 15));
        EXPECT_NEAR(Db(scc, psg), -1.9, 2.0) << route;
        EXPECT_NEAR(Db(fm, psg), -6.8, route[7] == '4' ? 0.5 : 2.0) << route;
        EXPECT_NEAR(FinePitch(w, At(w, origin, 75), 8192, 420, 460), 440, 4.4) << "the flute's A4, " << route;
    }
}

// The bass drum struck 115 frames after the PSG's first tone starts, and the
// tone again 20 frames later: each sounds within 7 ms of its frame, on the
// YM2413 itself, the OPL and the General MIDI synthesiser alike.
TEST_F(ChipSound, DrumsSoundOnTimeWithThePsg) {
    for (int route : {4, 1, 2}) {
        if (route == 2 && !HaveSoundFont()) continue;
        const WavFile& w = Wav("sound_balance.rom", 330, "-fmpac " + std::to_string(route));
        const size_t origin = Origin(w);
        for (const double frame : {115.0, 135.0}) {
            const size_t before = At(w, origin, frame - 3);
            const double quiet = Rms(w, before, Frames(w, 2));
            const size_t onset = Onset(w, std::max(500.0, 8 * quiet), before);
            const double late = (double(onset) - double(At(w, origin, frame))) / w.rate * 1000;
            EXPECT_NEAR(late, 0, 7) << "route " << route << ", frame " << frame;
        }
    }
}

// The rhythm cartridge on the OPL: each drum struck on its frame, 20 frames
// apart, dies away without a cut (no frame more than 15 dB below the last)
// to 60 dB below its peak, or to the chip's own floor, before the next.
TEST_F(ChipSound, OplDrumsDieAwayOnTimeWithoutACut) {
    const WavFile& w = Wav("sound_fm_rhythm.rom", 400, "-fmpac 1");
    const size_t origin = Origin(w);
    const double floor = Rms(w, At(w, origin, 170), Frames(w, 10));
    double loudest = 0;
    for (int d = 0; d < 5; d++) {
        const double frame = 60 + 20.0 * d;
        std::vector<double> levels;
        for (int f = 0; f < 20; f++) levels.push_back(Rms(w, At(w, origin, frame + f), Frames(w, 1)));
        const double peak = *std::max_element(levels.begin(), levels.end());
        loudest = std::max(loudest, peak);
        const double end = levels[18];   // the frame before the next drum
        EXPECT_TRUE(end < peak * 1e-3 || end < floor * 1.4) << "drum " << d << ": " << Db(end, peak) << " dB at its end";
        for (int f = 1; f < 20; f++)
            if (levels[size_t(f - 1)] > 4 * floor) {
                EXPECT_GT(Db(levels[size_t(f)], levels[size_t(f - 1)]), -15) << "drum " << d << " frame " << f;
            }
        const size_t before = At(w, origin, frame - 1);
        const size_t onset = Onset(w, std::max(500.0, 8 * Rms(w, before, Frames(w, 1))), before);
        EXPECT_NEAR((double(onset) - double(At(w, origin, frame))) / w.rate * 1000, 0, 7) << "drum " << d;
    }
    EXPECT_LT(floor, loudest * 1e-3) << "the OPL's floor";
}

// Tone A and SCC channel 1 steady for 20 frames, then for 50 frames both
// change period and volume every frame: no sample steps further from the
// last than the steady sound's own edges do.
TEST_F(ChipSound, RegisterChangesMakeNoClicks) {
    const WavFile& w = Wav("sound_changes.rom", 300);
    const size_t origin = Origin(w);
    auto largestStep = [&](size_t from, size_t count) {
        double largest = 0;
        for (size_t i = from + 1; i < from + count; i++)
            largest = std::max(largest, std::fabs(w.samples[i] - w.samples[i - 1]));
        return largest;
    };
    const double steady = largestStep(At(w, origin, 2), Frames(w, 17));
    EXPECT_GT(steady, 1000);
    EXPECT_LT(largestStep(At(w, origin, 20), Frames(w, 50)), steady * 1.25);
}

// Tone A at period 11 (10169 Hz): its harmonics lie beyond half the output
// rate; everything the output holds besides the tone is below -60 dB.
TEST_F(ChipSound, HighToneMakesNoAliases) {
    const WavFile& w = Wav("sound_changes.rom", 300);
    const size_t from = At(w, Origin(w), 85), count = 8192;
    const double tone = PsgToneClock / 11;
    EXPECT_NEAR(FinePitch(w, from, count, tone - 50, tone + 50), tone, 0.5);
    const double level = Magnitude(w, from, count, tone);
    double worst = 0, at = 0;
    for (double hz = 30; hz < 20000; hz += w.rate / double(count)) {
        if (std::fabs(hz - tone) < 40) continue;
        const double m = Magnitude(w, from, count, hz);
        if (m > worst) worst = m, at = hz;
    }
    EXPECT_LT(Db(worst, level), -60) << "at " << at << " Hz";
}

// The same program twice gives the same file, every chip sounding (the
// FM-PAC on the OPL and on the YM2413 itself); at -soundrate 48000 the file is 48 kHz and the tones keep their pitch.
TEST_F(ChipSound, SameProgramGivesTheSameWavFile) {
    for (const char* options : {"-fmpac 1", "-fmpac 1 -soundrate 48000", "-fmpac 4"}) {
        const Recording a = Record("sound_balance.rom", 330, options);
        const Recording b = Record("sound_balance.rom", 330, options);
        ASSERT_TRUE(a.wav.ok) << a.run.output;
        EXPECT_GT(Rms(a.wav, 0, a.wav.samples.size()), 100);
        EXPECT_TRUE(a.bytes == b.bytes) << options;
        const bool high = std::string(options).find("48000") != std::string::npos;
        EXPECT_EQ(a.wav.rate, high ? 48000 : 44100);
        const size_t origin = Origin(a.wav);
        EXPECT_NEAR(FinePitch(a.wav, At(a.wav, origin, 5), 8192, 430, 450), PsgToneClock / 254, 0.2) << options;
    }
}
