// SPDX-License-Identifier: GPL-3.0-or-later
// The Adlib back-end on the headless host's OPL: the pitch table, the exact
// register stream of PSG and SCC writes on an OPL3 and an OPL2, levels,
// envelopes, keys, mute and random register streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "tests/sound/sound_fixture.h"

namespace {

using sound_test::SoundMachine;

constexpr int AdlibOption = 2;
constexpr const char* Opl2Card = "A220 T1";   // a Sound Blaster 1.x: its OPL is an OPL2

struct AdlibMachine : SoundMachine {
    explicit AdlibMachine(const char* blaster = nullptr)
        : SoundMachine(blaster, 3, 15, 0, nullptr, AdlibOption) {}
    // The writes since the last call.
    std::vector<OplRegisterWrite> Take() {
        std::vector<OplRegisterWrite> writes;
        writes.swap(opl);
        return writes;
    }
    // The last value written to each register.
    std::map<uint16_t, uint8_t> Registers() const {
        std::map<uint16_t, uint8_t> regs;
        for (const OplRegisterWrite& w : all) regs[w.reg] = w.value;
        return regs;
    }
    std::vector<OplRegisterWrite> all;
    void Keep() { all.insert(all.end(), opl.begin(), opl.end()), opl.clear(); }
};

TEST(Adlib, PitchTable) {
    struct Case {
        uint16_t period;
        int block, fnumber;
    };
    const Case cases[] = {{0, 0, 0},     {17, 0, 0},   {18, 7, 1018}, {100, 5, 733},
                          {254, 4, 577}, {930, 2, 631}, {4095, 0, 573}, {0xFFFF, 0, 573}};
    for (const Case& c : cases) {
        const BlockFnumber bf = AdlibPitch(c.period);
        EXPECT_EQ(bf.block, c.block) << c.period;
        EXPECT_EQ(bf.fnumber, c.fnumber) << c.period;
    }
}

TEST(Adlib, FoundAsOpl3OrOpl2) {
    AdlibMachine opl3;
    EXPECT_EQ(opl3.m.sound.driver, &AdlibDriver);
    EXPECT_TRUE(opl3.m.sound.adlib.opl3);
    AdlibMachine opl2(Opl2Card);
    EXPECT_EQ(opl2.m.sound.driver, &AdlibDriver);
    EXPECT_FALSE(opl2.m.sound.adlib.opl3);
}

// The start after the timer test: OPL3 mode, rhythm and note select off,
// then the tone patch on channel 0 (both outputs on an OPL3).
TEST(Adlib, StartLoadsThePatches) {
    struct Case {
        const char* blaster;
        std::vector<OplRegisterWrite> expected;
    };
    const Case cases[] = {
        {nullptr,
         {{0x105, 0x01}, {0x104, 0x00}, {0xBD, 0x00}, {0x08, 0x00}, {0x20, 0x21}, {0x23, 0x21},
          {0x40, 0x88}, {0x43, 0x9E}, {0x60, 0xFF}, {0x63, 0xFF}, {0x80, 0x0A}, {0x83, 0x0A},
          {0xE0, 0x06}, {0xE3, 0x00}, {0xC0, 0x31}, {0xB0, 0x00}}},
        {Opl2Card,
         {{0xBD, 0x00}, {0x08, 0x00}, {0x20, 0x23}, {0x23, 0x21}, {0x40, 0x1E}, {0x43, 0x88},
          {0x60, 0xFF}, {0x63, 0xFF}, {0x80, 0x0A}, {0x83, 0x0A}, {0xE0, 0x00}, {0xE3, 0x00},
          {0xC0, 0x0E}, {0xB0, 0x00}}},
    };
    for (const Case& c : cases) {
        AdlibMachine t(c.blaster);
        const auto writes = t.Take();
        const auto first = std::find(writes.begin(), writes.end(), c.expected.front());
        ASSERT_NE(first, writes.end());
        ASSERT_GE(writes.end() - first, ptrdiff_t(c.expected.size()));
        EXPECT_EQ(std::vector<OplRegisterWrite>(first, first + ptrdiff_t(c.expected.size())), c.expected)
            << (c.blaster ? c.blaster : "OPL3");
    }
}

TEST(Adlib, RegisterStreamOfPsgAndSccWrites) {
    const std::vector<OplRegisterWrite> psg = {
        {0xA0, 0x41}, {0xA0, 0x41},                                     // period 254: block 4, 577
        {0xB1, 0x00}, {0xB2, 0x00}, {0xB3, 0x00}, {0xB4, 0x00}, {0xB5, 0x00},   // R7 = BEh
        {0xB0, 0x32}, {0x40, 0x88}, {0x43, 0x9E}, {0x4B, 0x00},         // volume 15
        {0xB0, 0x12},                                                   // volume 0 keys off
    };
    // The OPL2's tone patch is not additive: its modulator's level stays.
    const std::vector<OplRegisterWrite> psgOpl2 = {
        {0xA0, 0x41}, {0xA0, 0x41}, {0xB1, 0x00}, {0xB2, 0x00}, {0xB3, 0x00}, {0xB4, 0x00},
        {0xB5, 0x00}, {0xB0, 0x32}, {0x43, 0x88}, {0x4B, 0x00}, {0xB0, 0x12},
    };
    const std::vector<OplRegisterWrite> scc = {
        {0x1A0, 0x41}, {0x1B0, 0x32}, {0x1A0, 0x41}, {0x1B0, 0x32},     // SCC 1 at period 254
        {0x143, 0x8A},                                                  // volume 7: 10 more
    };
    for (bool opl3 : {true, false}) {
        AdlibMachine t(opl3 ? nullptr : Opl2Card);
        t.Take();
        t.Psg(0, 254);
        t.Psg(1, 0);
        t.Psg(7, 0xBE);
        t.Psg(8, 15);
        t.Psg(8, 0);
        EXPECT_EQ(t.Take(), opl3 ? psg : psgOpl2);
        t.Scc(0x80, 254);
        t.Scc(0x81, 0);
        t.Scc(0x8A, 7);
        EXPECT_EQ(t.Take(), opl3 ? scc : std::vector<OplRegisterWrite>{}) << "the OPL2 never plays the SCC";
    }
}

TEST(Adlib, PeriodEdgesAndNoise) {
    AdlibMachine t;
    t.Psg(7, 0xB6);                          // tone A and noise A on
    t.Psg(8, 15);
    t.Take();
    t.Psg(0, 18);
    t.Psg(1, 0);
    EXPECT_EQ(t.Take().back(), (OplRegisterWrite{0xB0, 0x3F})) << "block 7, F-number 1018, key on";
    t.Psg(0, 17);
    EXPECT_EQ(t.Take().back(), (OplRegisterWrite{0xB0, 0x00})) << "out of range: key off";
    for (uint8_t noise : {1, 31}) {
        t.Psg(6, noise);
        const std::vector<OplRegisterWrite> expected = {{0xA3, 0x77}, {0xB3, 0x2A}, {0xA4, 0x77},
                                                        {0xA5, 0x77}};
        EXPECT_EQ(t.Take(), expected) << "period 930 whatever R6 says";
    }
}

// Envelope period 102 moves 7.53 levels per tick: shape 10 reaches level 0
// after four ticks, where the voice keeps sounding at attenuation 60.
TEST(Adlib, EnvelopeLevelZeroKeepsTheKeyVolumeZeroDoesNot) {
    AdlibMachine t;
    t.Psg(7, 0xBE);
    t.Psg(0, 254);
    t.Psg(11, 102);
    t.Psg(12, 0);
    t.Psg(13, 10);
    t.Psg(8, 0x10);
    t.Take();
    t.Ticks(4);
    const std::vector<OplRegisterWrite> levels = {
        {0x40, 0x96}, {0x43, 0xAC}, {0x4B, 0x0E},   // level 23: attenuation 14
        {0x40, 0xA6}, {0x43, 0xBC}, {0x4B, 0x1E},   // 15: 30
        {0x40, 0xB4}, {0x43, 0xBF}, {0x4B, 0x2C},   // 8: 44, the carrier clamped at 63
        {0x40, 0xBF}, {0x43, 0xBF}, {0x4B, 0x3C},   // 0: 60, and the key stays down
    };
    EXPECT_EQ(t.Take(), levels);
    t.Psg(8, 0);
    EXPECT_EQ(t.Take().front(), (OplRegisterWrite{0xB0, 0x12})) << "volume 0 keys off";
}

TEST(Adlib, VolumeKeysDoNothing) {
    AdlibMachine t;
    t.Take();
    const uint8_t before = t.m.sound.MasterVolume;
    t.m.sound.driver->VolumeUp(t.m);
    t.m.sound.driver->VolumeDown(t.m);
    t.m.sound.driver->VolumeDown(t.m);
    EXPECT_EQ(t.m.sound.MasterVolume, before);
    EXPECT_TRUE(t.Take().empty());
}

// Random PSG and SCC writes and envelope steps, then mute, pause and
// shutdown: no key stays down, and an OPL2 is never sent a bank-1 write.
TEST(Adlib, RandomRegisterStreamsLeaveNoKeyDown) {
    for (const char* blaster : {(const char*)nullptr, Opl2Card}) {
        std::mt19937 random(6);
        for (int end = 0; end < 3; end++) {
            AdlibMachine t(blaster);
            for (int i = 0; i < 5000; i++) {
                const uint8_t reg = uint8_t(random()), value = uint8_t(random());
                if (i % 3 == 0) t.Scc(reg, value);
                else t.Psg(reg & 0x0F, value);
                if (i % 7 == 0) t.Ticks(1);
                t.Keep();
            }
            const SoundDriver& d = *t.m.sound.driver;
            if (end == 0) d.ToggleMute(t.m);
            if (end == 1) d.Pause(t.m);
            if (end == 2) d.Shutdown(t.m);
            t.Keep();
            if (blaster) {
                for (const OplRegisterWrite& w : t.all) ASSERT_LT(w.reg, 0x100) << "OPL2";
            }
            for (auto [reg, value] : t.Registers()) {
                const bool keyRegister = (reg & 0xFF) >= 0xB0 && (reg & 0xFF) <= 0xB8;
                if (keyRegister) {
                    EXPECT_EQ(value & 0x20, 0) << reg << " end " << end;
                }
            }
        }
    }
}

}  // namespace
