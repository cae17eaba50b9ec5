// SPDX-License-Identifier: GPL-3.0-or-later
// The PC speaker back-end on the headless host's speaker: the timer and gate
// port stream, the choice of the one channel it plays, the envelope as on or
// off, mute, pause, the click and random register streams.
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <utility>

#include "tests/sound/sound_fixture.h"

namespace {

using sound_test::SoundMachine;

constexpr int PcSpeakerOption = 1;

struct SpeakerMachine : SoundMachine {
    SpeakerMachine() : SoundMachine(nullptr, 3, 15, 0, nullptr, PcSpeakerOption) {}
    void List(std::initializer_list<int> entries) {
        int i = 0;
        for (int& e : m.options.speakerchannels) e = 0;
        for (int e : entries) m.options.speakerchannels[i++] = e;
    }
    // Tone c at period p and fixed volume v.
    void Tone(int c, int period, int volume) {
        Psg(uint8_t(2 * c), uint8_t(period & 0xFF));
        Psg(uint8_t(2 * c + 1), uint8_t(period >> 8));
        Psg(uint8_t(8 + c), uint8_t(volume));
    }
    uint32_t Divisor() const { return host.devices.speaker.divisor; }
    bool GateOn() const { return (host.devices.speaker.port61 & 0x03) == 0x03; }
    // The divisor the speaker counts, or 0 while its gate is off.
    uint32_t Playing() const { return GateOn() ? Divisor() : 0; }
};

TEST(SpeakerBackend, ProbedAloneItIsFoundAndCurrent) {
    SpeakerMachine t;
    EXPECT_EQ(t.m.sound.driver, &PcSpeakerDriver);
    EXPECT_EQ(t.m.sound.speaker.divisor, 0);
    EXPECT_FALSE(t.GateOn());
}

TEST(SpeakerBackend, PortStreamOfATone) {
    SpeakerMachine t;
    t.Psg(7, 0xBE);
    t.Tone(0, 254, 15);                    // 440 Hz: 1192380 / 440 = 2709 = A95h
    t.Tone(2, 127, 15);                    // tone C comes first in the list: 880 Hz, 1354 = 54Ah
    t.Psg(7, 0xBA);
    t.Psg(10, 0);                          // back to A
    t.Psg(8, 0);                           // nothing left
    const std::vector<SpeakerPortWrite> expected = {
        {0x43, 0xB6}, {0x42, 0x95}, {0x42, 0x0A}, {0x61, 0x03},
        {0x43, 0xB6}, {0x42, 0x4A}, {0x42, 0x05},
        {0x43, 0xB6}, {0x42, 0x95}, {0x42, 0x0A},
        {0x61, 0x00},
    };
    EXPECT_EQ(t.speaker, expected);
    EXPECT_EQ(t.Divisor(), 0xA95u) << "the count stays programmed";
}

TEST(SpeakerBackend, ChoiceOfTheChannel) {
    struct Case {
        const char* what;
        std::initializer_list<int> list;
        std::initializer_list<std::pair<uint8_t, uint8_t>> writes;
        uint32_t divisor;   // 0: silent
    };
    // Tones A 440 Hz (2709), B 880 Hz (1354), C 220 Hz (5419), all audible.
    const std::pair<uint8_t, uint8_t> allTones[] = {{0, 254}, {2, 127}, {4, 252}, {5, 1},
                                                    {7, 0xB8}, {8, 15}, {9, 15}, {10, 15}};
    const Case cases[] = {
        {"default list: C", {3, 2, 1}, {}, 5419},
        {"C silenced: B", {3, 2, 1}, {{10, 0}}, 1354},
        {"C disabled: B", {3, 2, 1}, {{7, 0xBC}}, 1354},
        {"C too high: B", {3, 2, 1}, {{4, 11}, {5, 0}}, 1354},
        {"C at 9321 Hz still plays", {3, 2, 1}, {{4, 12}, {5, 0}}, 127},
        {"empty entries are skipped", {0, 0, 1}, {}, 2709},
        {"an entry above 11 is empty", {12, 2}, {}, 1354},
        {"noise not listed", {4}, {}, 0},
        {"noise period 31: 902 Hz", {4}, {{7, 0xB0}, {6, 31}}, 1321},
        {"noise period 1: held at 2500 Hz", {4}, {{7, 0xB0}, {6, 1}}, 476},
        {"noise disabled", {4, 5}, {{7, 0xB8}, {6, 31}}, 0},
        {"empty list", {}, {}, 0},
    };
    for (const Case& c : cases) {
        SpeakerMachine t;
        t.List(c.list);
        for (auto [reg, value] : allTones) t.Psg(reg, value);
        for (auto [reg, value] : c.writes) t.Psg(reg, value);
        EXPECT_EQ(t.Playing(), c.divisor) << c.what;
    }
}

TEST(SpeakerBackend, SccChannelsTakePartWithoutTheirWaves) {
    SpeakerMachine t;
    t.List({7});
    t.Scc(0x00, 0x7F);
    t.Scc(0x80, 254);
    t.Scc(0x81, 0);
    t.Scc(0x8A, 15);
    EXPECT_EQ(t.Playing(), 2709u) << "enabled from the start";
    t.Scc(0x8F, 0x00);
    EXPECT_EQ(t.Playing(), 0u);
    t.Scc(0x8F, 0x01);
    EXPECT_EQ(t.Playing(), 2709u);
    t.Scc(0x8A, 0);
    EXPECT_EQ(t.Playing(), 0u);
}

// Envelope period 768 advances one level (and a little) per tick: after 28
// ticks of the falling shape the level is 2, after 29 it is 1, which the
// speaker takes for silence.
TEST(SpeakerBackend, EnvelopeLevelOneSwitchesTheSpeakerOff) {
    SpeakerMachine t;
    t.List({1});
    t.Psg(7, 0xBE);
    t.Psg(0, 254);
    t.Psg(11, 0x00);
    t.Psg(12, 0x03);
    t.Psg(13, 0);
    t.Psg(8, 0x10);
    EXPECT_EQ(t.Playing(), 2709u);
    t.Ticks(28);
    EXPECT_EQ(t.Playing(), 2709u);
    t.Ticks(1);
    EXPECT_EQ(t.Playing(), 0u);
}

TEST(SpeakerBackend, MutePauseAndShutdownSilenceIt) {
    SpeakerMachine t;
    t.Psg(7, 0xBE);
    t.Tone(0, 254, 15);
    const SoundDriver& d = *t.m.sound.driver;
    d.ToggleMute(t.m);
    EXPECT_EQ(t.Playing(), 0u);
    t.Psg(0, 127);
    EXPECT_EQ(t.Playing(), 0u) << "writes while muted stay silent";
    d.Resume(t.m);
    EXPECT_EQ(t.Playing(), 0u) << "a pause ending does not end the mute";
    d.ToggleMute(t.m);
    EXPECT_EQ(t.Playing(), 1354u) << "the note written while muted";
    d.Pause(t.m);
    EXPECT_EQ(t.Playing(), 0u);
    d.Resume(t.m);
    EXPECT_EQ(t.Playing(), 1354u);
    d.Shutdown(t.m);
    EXPECT_FALSE(t.GateOn());
    t.Psg(8, 15);
    EXPECT_FALSE(t.GateOn()) << "nothing after shutdown";
}

TEST(SpeakerBackend, TheClickWaitsWhileAToneSounds) {
    SpeakerMachine t;
    SoundSetClick(t.m, 0x80);
    EXPECT_EQ(t.host.devices.speaker.port61 & 0x03, 0x02) << "the cone moves";
    SoundSetClick(t.m, 0);
    t.Psg(7, 0xBE);
    t.Tone(0, 254, 15);
    const size_t before = t.speaker.size();
    SoundSetClick(t.m, 0x80);
    EXPECT_EQ(t.speaker.size(), before) << "no port write during the tone";
    EXPECT_TRUE(t.GateOn());
}

// Random PSG and SCC writes and envelope steps: the speaker's gate is on
// exactly while a divisor is chosen, and the count is one the timer can take.
TEST(SpeakerBackend, RandomRegisterStreams) {
    std::mt19937 random(15);
    SpeakerMachine t;
    for (int i = 0; i < 20000; i++) {
        const uint8_t reg = uint8_t(random()), value = uint8_t(random());
        if (i % 3 == 0) t.Scc(reg, value);
        else t.Psg(reg & 0x0F, value);
        if (i % 7 == 0) t.Ticks(1);
        if (i % 1000 == 0) t.List({int(random() % 14), int(random() % 14), int(random() % 14)});
        const uint16_t chosen = t.m.sound.speaker.divisor;
        ASSERT_EQ(t.GateOn(), chosen != 0);
        if (chosen) {
            ASSERT_EQ(t.Divisor(), chosen);
        }
    }
    t.m.sound.driver->ToggleMute(t.m);
    EXPECT_FALSE(t.GateOn());
}

}  // namespace
