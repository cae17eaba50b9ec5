// SPDX-License-Identifier: GPL-3.0-or-later
// The Gravis Ultrasound back-end on the headless host's GF1: the card's
// memory and voices after the start, the exact voice register stream,
// bands, levels, the master volume, SCC waves in card memory, random
// register streams, the start-up messages and the sound it records (pitches,
// envelope curves, silence after the mute).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "sound/sample_bank.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/sound_recording.h"

namespace {

using sound_test::SoundMachine;

// The same sound option the headless runs pass as -sound 4, here handed to SoundMachine to start
// the Gravis Ultrasound driver.
constexpr int GusOption = 4;
constexpr double CardRate = 30870;   // the GF1's output with 20 active voices

// ULTRASND is set for the start only; the blaster argument stays null.
const char* WithUltrasnd(const char* text) {
    // Null unsets the variable, so a case without ULTRASND cannot inherit one from the environment
    // or from an earlier case. Returning null lets the call sit in the base-class initializer: the
    // variable is set before SoundMachine's constructor runs, and the blaster argument is null.
    if (text) setenv("ULTRASND", text, 1);
    else unsetenv("ULTRASND");
    return nullptr;
}

// Traces the card's register writes into gusWrites; Take hands back what has gathered since the
// last call and leaves the trace empty.
struct GusMachine : SoundMachine {
    std::vector<GusRegisterWrite> gusWrites;
    explicit GusMachine(const char* ultrasnd = nullptr)
        : SoundMachine(WithUltrasnd(ultrasnd), 3, 15, 0, nullptr, GusOption) {
        // Unset as soon as the base constructor returns, so only the start sees the variable and
        // no later test inherits it.
        unsetenv("ULTRASND");
        // The trace is attached after the base constructor, so writes made inside it do not appear
        // in gusWrites.
        host.devices.gus.trace = &gusWrites;
    }
    // The shutdown that follows still writes the card; the trace ends here.
    ~GusMachine() { host.devices.gus.trace = nullptr; }
    const GusCard& card() const { return host.devices.gus; }
    uint16_t Volume(int voice) const { return card().voices[voice].volume; }
    std::vector<GusRegisterWrite> Take() {
        std::vector<GusRegisterWrite> w;
        w.swap(gusWrites);
        return w;
    }
};

TEST(Gus, StartLoadsTheCard) {
    GusMachine t;
    ASSERT_EQ(t.m.sound.driver, &GusDriver);
    EXPECT_EQ(t.card().activeVoices, 20);
    EXPECT_EQ(t.m.sound.stream.rate, int(CardRate));
    const uint32_t addresses[] = {640, 1514, 1970, 2208, 2348};
    for (int s = 1; s <= 5; s++) EXPECT_EQ(GusSampleAddress(s), addresses[s - 1]) << s;
    EXPECT_EQ(t.card().voices[0].loopStart, 1068u);
    EXPECT_EQ(t.card().voices[0].loopEnd, 1468u);
    EXPECT_EQ(t.card().voices[12].loopStart, 2604u);
    EXPECT_EQ(t.card().voices[12].loopEnd, 56882u);
    EXPECT_EQ(t.card().voices[19].loopStart, 512u);
    EXPECT_EQ(t.card().voices[19].loopEnd, 576u);
    // SCC buffers: a square wave, 16 samples high and 16 low, twice.
    EXPECT_EQ(GusPeek(t.card(), 0), 0xFF);
    EXPECT_EQ(GusPeek(t.card(), 1), 0x7F);
    EXPECT_EQ(GusPeek(t.card(), 32), 0x01);
    EXPECT_EQ(GusPeek(t.card(), 33), 0x80);
    // Each wave takes 64 bytes, 32 samples of two bytes with the low byte first (7FFFh high, 8001h
    // low), so the second copy begins at 64.
    EXPECT_EQ(GusPeek(t.card(), 64 + 1), 0x7F);
    // Bank samples are 16-bit and stored low byte first: sample 2 begins at 1514, and its first
    // value spans 1514 and 1515.
    const int16_t first = SampleBank[2].data[0];
    EXPECT_EQ(GusPeek(t.card(), 1514), uint8_t(first & 0xFF));
    EXPECT_EQ(GusPeek(t.card(), 1515), uint8_t((first >> 8) & 0xFF));
}

TEST(Gus, OutputRateAndPitchAttenuationTables) {
    // Voice counts of 14 and below give 44100 Hz; counts of 32 and above give 19293 Hz.
    const int rates[][2] = {{0, 44100}, {14, 44100}, {20, 30870}, {28, 22050}, {32, 19293}, {99, 19293}};
    for (const auto& r : rates) EXPECT_EQ(GusOutputRate(r[0]), r[1]) << r[0];
    const int attenuation[][2] = {{1, 384},  {83, 384}, {90, 368}, {100, 346}, {256, 192},
                                  {4000, 1}, {4095, 0}, {0xFFFF, 0}};
    for (const auto& a : attenuation) EXPECT_EQ(GusPitchAttenuation(uint16_t(a[0])), a[1]) << a[0];
    // From period 84 upwards, a longer period never gets more attenuation.
    for (int p = 84; p < 4095; p++) ASSERT_LE(GusPitchAttenuation(uint16_t(p + 1)), GusPitchAttenuation(uint16_t(p)));
}

TEST(Gus, VoiceRegisterStream) {
    GusMachine t;
    t.Psg(7, 0xBE);
    t.Psg(0, 0);
    // Discards the writes made by the mixer and period set-up, so the next Take holds only what
    // the period's high byte causes.
    t.Take();
    t.Psg(1, 1);   // period 256: 436.95 Hz, band 1 (the 440 Hz recording)
    // Each entry is voice, register, value: register 01h takes a frequency for voices 0 to 3, one
    // per band, each about half the last; register 09h is the volume.
    const std::vector<GusRegisterWrite> pitch = {
        {0, 0x01, 2904}, {1, 0x01, 1452}, {2, 0x01, 726}, {3, 0x01, 362},   // all four bands
        {3, 0x09, 0},                // period 0 had left it on the highest band: that voice off
        {1, 0x09, 0},                                                       // volume still 0
    };
    EXPECT_EQ(t.Take(), pitch);
    t.Psg(8, 15);
    // 4095 - 256 (tone voice) - 192 (period 256); noise A is disabled.
    const std::vector<GusRegisterWrite> level = {{1, 0x09, 3647 << 4}, {12, 0x09, 0}};
    EXPECT_EQ(t.Take(), level);
}

TEST(Gus, BandsLevelsAndMasterVolume) {
    GusMachine t;
    t.Psg(7, 0xB6);   // tone A and noise A
    t.Psg(8, 15);
    t.Psg(1, 1);
    t.Psg(0, 0xAC);   // period 428: 261.35 Hz, the 220 Hz recording
    EXPECT_EQ(t.m.sound.gus.channels[0].voice, 0);
    // One step of the period moves channel A from the 220 Hz recording's voice to the 440 Hz one,
    // so the band boundary lies between 427 and 428.
    t.Psg(0, 0xAB);   // period 427: 261.96 Hz, the 440 Hz recording
    EXPECT_EQ(t.m.sound.gus.channels[0].voice, 1);
    EXPECT_EQ(t.Volume(0), 0);
    t.Psg(6, 31);
    EXPECT_EQ(t.Volume(12), (4095 - 384) << 4) << "noise: the voice offset, no pitch attenuation";
    // The first SCC channel: period 200 in 80h and 81h, volume 15 in 8Ah, enabled by bit 0 of 8Fh.
    // It plays on voice 15.
    t.Scc(0x80, 200);
    t.Scc(0x81, 0);
    t.Scc(0x8A, 15);
    t.Scc(0x8F, 0x01);
    EXPECT_EQ(t.Volume(15), (4095 - 346) << 4) << "SCC period 200 attenuated as period 100";
    // Fifteen steps down reach master volume 0, and every voice's volume register follows it to 0.
    for (int i = 0; i < 15; i++) t.m.sound.driver->VolumeDown(t.m);
    for (int v = 0; v < 20; v++) EXPECT_EQ(t.Volume(v), 0) << "master volume 0, voice " << v;
    t.m.sound.driver->VolumeUp(t.m);
    EXPECT_GT(t.Volume(15), 0);
}

TEST(Gus, SccWavesAreWrittenIntoCardMemoryTwice) {
    GusMachine t;
    t.Scc(0x21, 0x80);   // SCC channel 2, sample 1
    t.Scc(0x65, 0x12);   // channels 4 and 5 share their wave
    // Each SCC channel has 128 bytes from 128 x (channel - 1). Sample n goes to byte 2n as a
    // 16-bit value with the SCC byte high, and again 64 bytes on. So 21h lands at 130 and 194, and
    // 65h, sample 5 of channels 4 and 5, puts its high byte at 395, 459, 523 and 587.
    const std::pair<uint32_t, uint8_t> bytes[] = {
        {128 + 2, 0x00}, {128 + 3, 0x80}, {128 + 66, 0x00}, {128 + 67, 0x80},
        {384 + 11, 0x12}, {384 + 75, 0x12}, {512 + 11, 0x12}, {512 + 75, 0x12}};
    for (auto [at, value] : bytes) EXPECT_EQ(GusPeek(t.card(), at), value) << at;
}

TEST(Gus, RandomRegisterStreamsThenMuteLeaveNoVoiceSounding) {
    std::mt19937 random(4);
    GusMachine t;
    for (int i = 0; i < 20000; i++) {
        const uint8_t reg = uint8_t(random()), value = uint8_t(random());
        // A third of the writes go to the SCC, the rest to PSG registers 0 to 15, with ticks and
        // blocks interleaved so timed updates run between them.
        if (i % 3 == 0) t.Scc(reg, value);
        else t.Psg(reg & 0x0F, value);
        if (i % 7 == 0) t.Ticks(1);
        if (i % 500 == 0) t.Blocks(1);
    }
    // Whatever was written, no volume exceeds the 12-bit maximum shifted into place.
    for (const GusVoice& v : t.card().voices) ASSERT_LE(v.volume, 4095 << 4);
    t.m.sound.driver->ToggleMute(t.m);
    for (int v = 0; v < 20; v++) EXPECT_EQ(t.Volume(v), 0) << v;
    t.Take();
    // While muted, a new amplitude and 50 ticks must not write any non-zero volume.
    t.Psg(8, 15);
    t.Ticks(50);
    for (const GusRegisterWrite& w : t.Take()) EXPECT_FALSE(w.reg == 0x09 && w.value != 0) << "muted";
    t.m.sound.driver->Shutdown(t.m);
    EXPECT_FALSE(t.card().running);
}

TEST(Gus, UltrasndPort) {
    const std::pair<const char*, uint16_t> cases[] = {
        {"240,1,1,5,5", 0x240}, {"220", 0x220}, {"", 0}, {"zz,1", 0}, {",240", 0},
        {"FFFFFFFFFFFF240,1", 0xF240}, {"2x0", 2}};
    for (auto [text, port] : cases) EXPECT_EQ(UltrasndPort(text), port) << text;
    EXPECT_EQ(UltrasndPort(nullptr), 0);
}

TEST(GusOutput, StartUpMessages) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    struct Case {
        const char* options;
        const char* ultrasnd;
        const char* line;
    };
    // -sound 4 without ULTRASND takes port 240h. -sound 255 picks the Ultrasound when ULTRASND
    // names a port and otherwise the Sound Blaster. A port of 0 from an unreadable ULTRASND gives
    // Not found.
    const Case cases[] = {
        {"-sound 4", nullptr, "Detecting sound card... Gravis Ultrasound found at 0x240"},
        {"-sound 255", "220,1,1,5,5", "Detecting sound card... Gravis Ultrasound found at 0x220"},
        {"-sound 255", nullptr, "Detecting sound card... Sound Blaster 16 found at 0x220"},
        {"-sound 4", "zz", "Detecting sound card... Not found"},
    };
    for (const Case& c : cases) {
        WithUltrasnd(c.ultrasnd);
        // BLASTER is cleared so that only ULTRASND and the option steer the detection.
        unsetenv("BLASTER");
        const ProgramResult r = RunHeadless(std::string(c.options) + " --frames 1");
        unsetenv("ULTRASND");
        EXPECT_NE(r.output.find(std::string(c.line) + "\n"), std::string::npos) << c.options << "\n" << r.output;
    }
}

TEST(GusOutput, TonesEnvelopesAndSccAtTheirPitchesSilentAfterMute) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    unsetenv("ULTRASND");
    const Recording psg = Record("sound_psg.rom", 1000, "-sound 4");
    ASSERT_TRUE(psg.wav.ok) << psg.run.output;
    ASSERT_EQ(psg.wav.rate, int(CardRate));
    // The first sound opens segment 1, so origin lies 25 frames before it; each segment is
    // measured 2 frames after it begins.
    const size_t origin = Onset(psg.wav, 500, FramesAfter(0, 100, CardRate)) - size_t(25 * CardRate / 50);
    for (int segment = 1; segment <= 3; segment++) {
        const size_t from = FramesAfter(origin, 25.0 * segment + 2, CardRate);
        const double hz = PeakFrequency(psg.wav, from, 8192, 300, 600, 0.5);
        EXPECT_TRUE(NearPitch2(hz, 440)) << "segment " << segment << ": " << hz << " Hz";
        EXPECT_GT(Rms(psg.wav, from, 8192), 2000);
    }
    // The fourth segment uses period 1, which must come out silent.
    EXPECT_LT(Rms(psg.wav, FramesAfter(origin, 25.0 * 4 + 2, CardRate), 8192), 20) << "period 1";
    ExpectEnvelopeShapes(psg.wav, origin, CardRate, 20);

    const Recording scc = Record("sound_scc.rom", 270, "-sound 4 --press 230:RCTRL:6 --press 232:42:1");
    ASSERT_TRUE(scc.wav.ok) << scc.run.output;
    const size_t onset = Onset(scc.wav, 500, FramesAfter(0, 100, CardRate));
    const double hz = PeakFrequency(scc.wav, onset + 2000, 8192, 300, 600, 0.5);
    EXPECT_TRUE(NearPitch2(hz, 440)) << hz << " Hz";
    // The key presses at frames 230 and 232 fall between these windows: frame 215 still plays and
    // frame 245 must be silent.
    EXPECT_GT(Rms(scc.wav, FramesAfter(0, 215, CardRate), 4000), 2000);
    EXPECT_LT(Rms(scc.wav, FramesAfter(0, 245, CardRate), 4000), 20) << "after the mute";
}

}  // namespace
