// SPDX-License-Identifier: GPL-3.0-or-later
// The AWE32 back-end on the headless host's EMU8000: sound memory and voices
// after the start, the exact register stream of PSG and SCC writes, the
// pitch, attenuation and pan tables, bands, the attack envelope, the effect
// sends, the mixer chip, and random register streams followed by the mute.
#include <gtest/gtest.h>

#include <random>

#include "sound/sample_bank.h"
#include "tests/sound/sound_fixture.h"

namespace {

using sound_test::SoundMachine;

constexpr int AweOption = 5;
// E620 puts the EMU port at 0x620, the same value as Port, which Restart's result must carry.
constexpr const char* AweBlaster = "A220 I5 D1 H5 P330 T6 E620";
constexpr uint16_t Port = 0x620;
// The five SCC waves take 64 words each from EmuMemoryStart; the sample bank is laid out right
// after them.
constexpr uint32_t Samples = EmuMemoryStart + 5 * 64;   // after the five SCC waves

struct AweMachine : SoundMachine {
    std::vector<EmuRegisterWrite> writes;
    explicit AweMachine(int sound = AweOption) : SoundMachine(AweBlaster, 3, 15, 0, nullptr, sound) {
        // Set only after the base constructor has run, so no write made during construction is in
        // the trace; each later write the card gets is appended here in order.
        host.devices.emu8000.trace = &writes;
    }
    // The shutdown that follows still writes the card; the trace ends here.
    ~AweMachine() { host.devices.emu8000.trace = nullptr; }
    Emu8000& card() { return host.devices.emu8000; }
    Awe32Backend& awe() { return m.sound.awe32; }
    // Memory is indexed from EmuMemoryStart, so address must not be below it.
    uint16_t Word(uint32_t address) { return card().memory[address - EmuMemoryStart]; }
    // Bits 8 to 14 of dcysus, e.g. 0xE97D >> 8 = 0xE9, & 0x7F = 0x69, and 0x807D gives 0.
    int Sustain(int voice) { return (card().voices[voice].dcysus >> 8) & 0x7F; }
    // Swapping empties the trace, so each Take returns only the writes since the previous one.
    std::vector<EmuRegisterWrite> Take() {
        std::vector<EmuRegisterWrite> w;
        w.swap(writes);
        return w;
    }
    // Init again with other option values (the card is installed already).
    int Restart(int reverb, int chorus, int stereo) {
        m.sound.driver->Shutdown(m);
        m.options.reverb = reverb;
        m.options.chorus = chorus;
        m.options.stereo = stereo;
        return Awe32Driver.Init(m, 1);
    }
};

// For global registers the voice slot carries the selector instead, as in W(EmuGlobal, EmuSmalw,
// ...).
EmuRegisterWrite W(EmuRegister r, int voice, uint32_t value) {
    return {r.data, r.number, uint8_t(voice), value};
}

// Adds the lengths of all earlier samples to Samples, then the sample's own loop offset, so sample
// 0 gives Samples + SampleBank[0].loopStart.
uint32_t LoopStart(int sample) {
    uint32_t at = Samples;
    for (int s = 0; s < sample; s++) at += uint32_t(SampleBank[s].length);
    return at + uint32_t(SampleBank[sample].loopStart);
}

TEST(Awe32, StartLoadsSoundMemoryAndVoices) {
    AweMachine t;
    ASSERT_EQ(t.m.sound.driver, &Awe32Driver);
    // SCC waves: 16 x 7FFFh, 16 x 8001h, then the same again.
    for (auto [at, value] : {std::pair{0u, 0x7FFF}, {15u, 0x7FFF}, {16u, 0x8001}, {32u, 0x7FFF}, {63u, 0x8001},
                             {4 * 64u + 16, 0x8001}})
        EXPECT_EQ(t.Word(EmuMemoryStart + at), value) << at;
    // The cast keeps the bit pattern of a negative sample, which is how the word reads back.
    EXPECT_EQ(t.Word(Samples), uint16_t(SampleBank[0].data[0]));
    EXPECT_EQ(t.Word(LoopStart(5)), uint16_t(SampleBank[5].data[SampleBank[5].loopStart]));

    const EmuVoice& tone = t.card().voices[7];   // tone B, band 2
    // The top bit sits over the loop start; csl ends the loop one loop length later, and ccca
    // starts at the loop.
    EXPECT_EQ(tone.psst, 0x80000000u | LoopStart(2));
    EXPECT_EQ(tone.csl, LoopStart(2) + uint32_t(SampleBank[2].loopEnd - SampleBank[2].loopStart));
    EXPECT_EQ(tone.ccca, LoopStart(2));
    EXPECT_EQ(tone.ip, 0xE000);
    EXPECT_EQ(tone.dcysus, 0x807F) << "silent until a level is written";
    EXPECT_EQ(tone.ptrx, 17u << 8) << "-reverb 7";
    EXPECT_EQ(t.card().voices[16].psst, 0x80000000u | LoopStart(5));
    // SCC wave 2 starts 128 words in; the loop covers 32 words, one period of the repeated wave.
    EXPECT_EQ(t.card().voices[22].psst, 0x80000000u | (EmuMemoryStart + 128));
    EXPECT_EQ(t.card().voices[22].csl, EmuMemoryStart + 160);
    for (int v = 25; v < 30; v++) EXPECT_TRUE(t.card().voices[v].ccca & EmuMemoryAccess) << v;
}

TEST(Awe32, PitchAttenuationAndPanTables) {
    // Longer periods give lower values; period 0 gives the maximum, 0xFFFF.
    EXPECT_EQ(AwePitch(100), 35631);
    EXPECT_EQ(AwePitch(254), 30123);
    EXPECT_EQ(AwePitch(4095), 13694);
    EXPECT_EQ(AwePitch(0), 0xFFFF);
    const int rows[][2] = {{0, 24},  {84, 24},  {100, 22}, {128, 19}, {200, 14}, {256, 12},
                           {500, 7}, {1000, 4}, {2000, 2}, {3000, 1}, {4000, 0}, {4096, 0}};
    for (auto [period, a] : rows) EXPECT_EQ(AwePitchAttenuation(period), a) << period;
    // The attenuation never rises as the period grows, across the whole 0 to 4096 range.
    for (int p = 0; p < 4096; p++) ASSERT_LE(AwePitchAttenuation(p + 1), AwePitchAttenuation(p)) << p;

    // Stereo 0 keeps every pitch at the centre, 0x80.
    for (int pitch : {0, 18167, 25000, 29000, 30336, 45000, 0xFFFF}) EXPECT_EQ(AwePan(pitch, 0), 0x80) << pitch;
    struct Pan {
        int pitch, stereo, pan;
    };
    const Pan pans[] = {{10000, 100, 56},  {20000, 100, 86},  {30336, 100, 255}, {29000, 100, 255},
                        {35000, 50, 130},  {40001, 100, 1},   {10000, 250, 56},  {10000, -3, 128}};
    for (const Pan& p : pans) EXPECT_EQ(AwePan(p.pitch, p.stereo), p.pan) << p.pitch << " " << p.stereo;
}

// Tone A at period 254 (440 Hz) plays on band 2 at 57350; the SCC's first
// channel at period 253 on voice 20; every value below follows from the
// tables by hand.
TEST(Awe32, RegisterStreamOfPsgAndSccWrites) {
    AweMachine t;
    // Register 7 is written before Take so its own writes are dropped from the comparison.
    t.Psg(7, 0x3E);   // tone A only
    t.Take();
    t.Psg(0, 254);
    t.Psg(8, 15);
    const uint32_t loops[5] = {LoopStart(0), LoopStart(1), LoopStart(2), LoopStart(3), LoopStart(4)};
    const std::vector<EmuRegisterWrite> tone = {
        W(EmuIp, 0, 0xFFFF), W(EmuPsst, 0, 0x80000000u | loops[0]),
        W(EmuIp, 1, 61446),  W(EmuPsst, 1, 0x80000000u | loops[1]),
        W(EmuIp, 2, 57350),  W(EmuPsst, 2, 0x80000000u | loops[2]),
        W(EmuIp, 3, 53254),  W(EmuPsst, 3, 0x80000000u | loops[3]),
        W(EmuIp, 4, 49158),  W(EmuPsst, 4, 0x80000000u | loops[4]),
        W(EmuDcysus, 0, 0x807D),   // band 0 falls silent
        W(EmuDcysus, 2, 0x807D),   // band 2 at the level so far (none)
        W(EmuDcysus, 2, 0xE97D),   // volume 15: 32 + 13 for the pitch -> sustain E9h
    };
    EXPECT_EQ(t.Take(), tone);

    // One wave byte lands at both +5 and +37, in both copies of the 64-word wave, as 0x40 << 8.
    t.Scc(0x05, 0x40);
    t.Scc(0x80, 253);
    t.Scc(0x8A, 15);
    const std::vector<EmuRegisterWrite> scc = {
        W(EmuGlobal, EmuSmalw, EmuMemoryStart + 5), W(EmuGlobal, EmuSmld, 0x4000),
        W(EmuGlobal, EmuSmalw, EmuMemoryStart + 37), W(EmuGlobal, EmuSmld, 0x4000),
        W(EmuIp, 20, 30146 + 20480), W(EmuPsst, 20, 0x80000000u | EmuMemoryStart),
        W(EmuDcysus, 20, 0x807D),   // the level so far (none)
        W(EmuDcysus, 20, 0xF67D),   // volume 15: 16 + 2 for the pitch
    };
    EXPECT_EQ(t.Take(), scc);
    EXPECT_EQ(t.Word(EmuMemoryStart + 5), 0x4000);
    EXPECT_EQ(t.Word(EmuMemoryStart + 37), 0x4000);
}

TEST(Awe32, BandsRangeAndTheAttackEnvelope) {
    AweMachine t;
    t.Psg(7, 0x3E);
    t.Psg(8, 15);
    // Shorter periods pick higher bands; the last row returns to band 0 to check that the voice
    // moves back down.
    const int bands[][2] = {{1000, 0}, {400, 1}, {254, 2}, {120, 3}, {60, 4}, {1000, 0}};
    for (auto [period, band] : bands) {
        t.Psg(0, uint8_t(period & 0xFF));
        t.Psg(1, uint8_t(period >> 8));
        EXPECT_EQ(t.awe().channels[0].voice, band) << period;
        // Only the chosen band's voice may have a nonzero sustain.
        for (int k = 0; k < 5; k++) EXPECT_EQ(t.Sustain(k) > 0, k == band) << period << " voice " << k;
    }
    for (int period : {1, 0}) {   // above 6.56 kHz
        t.Psg(0, uint8_t(period));
        t.Psg(1, 0);
        EXPECT_TRUE(t.awe().channels[0].outOfRange);
        for (int k = 0; k < 5; k++) EXPECT_EQ(t.Sustain(k), 0) << period;
    }
    t.Psg(0, 254);
    // Envelope period 0x100 with shape 0x0D.
    t.Psg(11, 0x00);
    t.Psg(12, 0x01);
    t.Psg(13, 0x0D);   // attack, then hold
    t.Psg(8, 0x10);
    EXPECT_EQ(t.Sustain(2), 0) << "an attack starts silent";
    t.Ticks(4);
    const int rising = t.Sustain(2);
    EXPECT_GT(rising, 0);
    t.Ticks(400);
    EXPECT_GT(t.Sustain(2), rising);
    // 0x69 is the same sustain as the fixed volume 15 in the register stream test (0xE9 & 0x7F).
    EXPECT_EQ(t.Sustain(2), 0x69) << "held at the top, as a fixed volume 15";
}

TEST(Awe32, EffectSendsAndStereo) {
    AweMachine t;
    struct Case {
        int reverb, chorus;
        uint32_t reverbByte, chorusByte;
    };
    // Sends follow 255 × value / 100, truncated and clamped: 7 gives 17, 50 gives 127, 150 gives
    // 255, -5 gives 0.
    for (const Case& c : {Case{150, -5, 255, 0}, Case{50, 100, 127, 255}, Case{0, 7, 0, 17}}) {
        ASSERT_EQ(t.Restart(c.reverb, c.chorus, 0), CardAwe32 << 16 | Port);
        for (int v : {0, 16, 24}) {
            // Reverb sits in bits 8 to 15 of ptrx, chorus in the top byte of csl.
            EXPECT_EQ((t.card().voices[v].ptrx >> 8) & 0xFF, c.reverbByte) << c.reverb;
            EXPECT_EQ(t.card().voices[v].csl >> 24, c.chorusByte) << c.chorus;
        }
    }
    ASSERT_NE(t.Restart(7, 0, 100), 0);
    t.Psg(7, 0x36);   // tone A and noise A
    t.Psg(6, 20);
    t.Psg(0, 254);
    t.Psg(8, 15);
    // 30123 is AwePitch(254), so tone A's band-2 voice is panned from its pitch.
    EXPECT_EQ(t.card().voices[2].psst >> 24, AwePan(30123, 100));
    EXPECT_NE(t.card().voices[2].psst >> 24, 0x80u);
    EXPECT_EQ(t.card().voices[15].psst >> 24, 0x80u) << "the noise stays in the middle";
}

TEST(Awe32, MixerChipCarriesMasterVolumePauseAndMute) {
    AweMachine t;
    const uint8_t* mixer = t.host.devices.soundBlaster.mixer;
    // At the start both mixer registers hold master volume 15 shifted up four bits.
    EXPECT_EQ(mixer[0x30], 15 << 4);
    EXPECT_EQ(mixer[0x34], 15 << 4);
    t.m.sound.driver->VolumeDown(t.m);
    EXPECT_EQ(mixer[0x30], 14 << 4);
    EXPECT_EQ(t.m.sound.MasterVolume, 14);
    t.m.sound.driver->Pause(t.m);
    EXPECT_EQ(mixer[0x34], 0);
    t.m.sound.driver->Resume(t.m);
    // Resume puts 0x34 back to 15 << 4 even though the master volume is now 14.
    EXPECT_EQ(mixer[0x34], 15 << 4);
    t.m.sound.driver->Shutdown(t.m);
    EXPECT_EQ(mixer[0x30], 0xC0) << "restored at exit";
    EXPECT_EQ(mixer[0x34], 0xC0);
}

TEST(Awe32, RandomRegisterStreamsThenMuteLeaveNoVoiceSounding) {
    std::mt19937 rng(15);
    AweMachine t;
    // No trace for the 8000 random writes.
    t.card().trace = nullptr;
    for (int round = 0; round < 40; round++) {
        for (int i = 0; i < 200; i++) {
            // PSG registers 0 to 15 and SCC registers 0 to 0x8F, with values of any kind.
            if (rng() & 1) t.Psg(uint8_t(rng() % 16), uint8_t(rng()));
            else t.Scc(uint8_t(rng() % 0x90), uint8_t(rng()));
        }
        t.Ticks(int(rng() % 8));
        t.Blocks(1);
    }
    t.m.sound.driver->ToggleMute(t.m);
    t.Blocks(2);
    EXPECT_EQ(EmuSoundingVoices(t.card()), 0);
    for (int v = 0; v < AweVoices; v++) EXPECT_EQ(t.Sustain(v), 0) << v;
    t.m.sound.driver->ToggleMute(t.m);
    // Register 7 = 0x38 clears bits 0 to 2, turning on all three tones at period 200 and volume
    // 15.
    t.Psg(7, 0x38);
    for (int c = 0; c < 3; c++) {
        t.Psg(uint8_t(2 * c), 200);
        t.Psg(uint8_t(2 * c + 1), 0);
        t.Psg(uint8_t(8 + c), 15);
    }
    t.Blocks(2);
    EXPECT_GT(EmuSoundingVoices(t.card()), 0) << "heard again after the mute";
    t.m.sound.driver->Shutdown(t.m);
    t.Blocks(2);
    EXPECT_EQ(EmuSoundingVoices(t.card()), 0) << "after the shutdown";
}

}  // namespace
