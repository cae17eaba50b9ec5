// SPDX-License-Identifier: GPL-3.0-or-later
// The YM2413 on the OPL: the register stream that reaches the chip for
// sequences of YM2413 writes, on an OPL3 and on an OPL2, and what is left
// sounding after the route stops.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "sound/fm_route.h"
#include "tests/sound/sound_fixture.h"

namespace {

using sound_test::SoundMachine;
using Writes = std::vector<OplRegisterWrite>;

constexpr const char* Opl3Card = "A220 T6";
constexpr const char* Opl2Card = "A220 T2";

// A machine on the OPL route with the start-up writes already taken.
struct OplMachine : SoundMachine {
    explicit OplMachine(const char* blaster = Opl3Card) : SoundMachine(blaster, 3, 15, 1) {}
    // What the chip received for these YM2413 writes.
    Writes Take(std::initializer_list<std::pair<uint8_t, uint8_t>> writes) {
        opl.clear();
        for (auto [reg, value] : writes) Fm(reg, value);
        return opl;
    }
};

}  // namespace

TEST(FmOpl, StartDetectsTheOpl3AndResetsEveryChannel) {
    OplMachine s;
    ASSERT_EQ(s.sb().FmRoute, FmOnOpl);
    const Writes expected = {
        {0x01, 0x00}, {0x04, 0x60}, {0x04, 0x80}, {0x02, 0xFF}, {0x04, 0x21},   // detection
        {0x04, 0x60}, {0x04, 0x80}, {0x01, 0x00},
        {0x105, 0x01}, {0x104, 0x00}, {0xBD, 0x00}, {0x08, 0x00},
        // instrument 1's patch on channel 0: modulator, carrier, connection
        {0x20, 0x70}, {0x40, 0x1C}, {0x60, 0x51}, {0x80, 0x03}, {0xE0, 0x02},
        {0x23, 0x20}, {0x43, 0x00}, {0x63, 0xB4}, {0x83, 0x67}, {0xE3, 0x02}, {0xC0, 0x3E},
        // channel 1 starts alike
        {0x21, 0x70}};
    ASSERT_GE(s.opl.size(), expected.size());
    EXPECT_EQ(Writes(s.opl.begin(), s.opl.begin() + std::ptrdiff_t(expected.size())), expected);
    // Every channel ends on the user instrument of the zeroed registers.
    for (int c = 0; c < FmChannels; c++) EXPECT_EQ(s.m.sound.fmOpl.instrument[c], 0) << c;
    EXPECT_TRUE(s.m.sound.fmOpl.cacheActive);
}

// A PC card cannot make the YM2413 itself: -fmpac 4 (the MSX2+'s default)
// plays on its OPL as -fmpac 1 does, the same writes reaching the chip.
TEST(FmOpl, TheChipRouteOnACardPlaysOnTheOpl) {
    OplMachine opl;
    SoundMachine chip(Opl3Card, 3, 15, FmpacChip);
    ASSERT_EQ(chip.sb().FmRoute, FmOnOpl);
    EXPECT_EQ(chip.opl, opl.opl);
    chip.opl.clear();
    for (auto [reg, value] : {std::pair{0x30, 0x35}, {0x10, 0x22}, {0x20, 0x19}})
        chip.Fm(uint8_t(reg), uint8_t(value));
    EXPECT_EQ(chip.opl, opl.Take({{0x30, 0x35}, {0x10, 0x22}, {0x20, 0x19}}));
    EXPECT_FALSE(chip.opl.empty());
}

TEST(FmOpl, AnOpl2GetsNoOpl3ModeAndNoSecondBank) {
    OplMachine s(Opl2Card);
    ASSERT_EQ(s.sb().FmRoute, FmOnOpl);
    EXPECT_FALSE(s.m.sound.fmOpl.opl3);
    for (const OplRegisterWrite& w : s.opl) {
        EXPECT_LT(w.reg, 0x100) << std::hex << w.reg;
        if (w.reg >= 0xC0 && w.reg <= 0xC8) {
            EXPECT_EQ(w.value & 0x30, 0) << std::hex << w.reg;
        }
    }
    // Instruments load as on the OPL3, without the output bits.
    EXPECT_EQ(s.Take({{0x30, 0x35}}).back(), (OplRegisterWrite{0x43, 0x14}));
    EXPECT_EQ(s.m.sound.fmOpl.cache[0xC0], 0x06);
}

TEST(FmOpl, NoChipAnswersTheDetection) {
    SoundMachine s(Opl3Card);
    InstallOpl(s.host.devices.opl, OplType::None);
    EXPECT_EQ(StartFmRoute(s.m, FmOnOpl), FmOff);
    EXPECT_FALSE(s.m.sound.fmOpl.started);
    EXPECT_TRUE(s.opl.empty());
}

TEST(FmOpl, InstrumentVolumeFrequencyAndKeyBecomeOplRegisters) {
    OplMachine s;
    // Piano at volume 5 on channel 0: the patch over the user instrument's
    // zeros, so the zero bytes are not sent again; then 4 x 5 = 20 on the
    // carrier (3 dB a volume step). A4 is F-number 122h in block 4: OPL
    // F-number 244h, key on.
    EXPECT_EQ(s.Take({{0x30, 0x35}, {0x10, 0x22}, {0x20, 0x19}}),
              (Writes{{0x20, 0x01}, {0x40, 0x4F}, {0x60, 0xF1}, {0x80, 0x53}, {0x23, 0x11},
                      {0x63, 0xD2}, {0x83, 0x74}, {0xC0, 0x36}, {0x43, 0x14},
                      {0xA0, 0x44}, {0xB0, 0x32}}));
    // Repeated values reach nothing; a key-off only clears bit 5.
    EXPECT_TRUE(s.Take({{0x30, 0x35}, {0x10, 0x22}, {0x20, 0x19}}).empty());
    EXPECT_EQ(s.Take({{0x20, 0x09}}), (Writes{{0xB0, 0x12}}));
    // F-number 1FFh in block 7 is OPL F-number 3FEh in block 7.
    EXPECT_EQ(s.Take({{0x12, 0xFF}, {0x22, 0x1F}}), (Writes{{0xA2, 0xFE}, {0xB2, 0x01}, {0xB2, 0x3F}}));
    // Channels 9-15 of each group do not exist.
    EXPECT_TRUE(s.Take({{0x19, 0x55}, {0x2F, 0x1F}, {0x3C, 0x12}, {0x40, 0x01}, {0xFF, 0xFF}}).empty());
}

TEST(FmOpl, VolumeFifteenIsSilenceWhateverTheBaseLevel) {
    OplMachine s;
    // The flute adds its modulator (connection bit 0): both operators go to 63,
    // keeping their key-scale bits.
    const Writes w = s.Take({{0x31, 0x4F}});
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ(w[w.size() - 2], (OplRegisterWrite{0x41, 0xBF}));
    EXPECT_EQ(w.back(), (OplRegisterWrite{0x44, 0x7F}));
}

TEST(FmOpl, UserInstrumentIsBuiltFromItsRegistersWhenLoaded) {
    OplMachine s;
    const std::pair<uint8_t, uint8_t> user[] = {{0x00, 0x21}, {0x01, 0x32}, {0x02, 0x95}, {0x03, 0xDD},
                                               {0x04, 0xF2}, {0x05, 0xE3}, {0x06, 0x14}, {0x07, 0x25}};
    s.opl.clear();
    for (auto [reg, value] : user) s.Fm(reg, value);
    s.Fm(0x30, 0x00);   // already the current instrument: nothing is reloaded
    EXPECT_TRUE(s.opl.empty());
    s.Take({{0x30, 0x10}});
    // Waveforms dropped, carrier KSL kept, feedback 5 x 2, both outputs.
    EXPECT_EQ(s.Take({{0x30, 0x02}}),
              (Writes{{0x20, 0x21}, {0x40, 0x95}, {0x60, 0xF2}, {0x80, 0x14}, {0xE0, 0x00},
                      {0x23, 0x32}, {0x43, 0xC0}, {0x63, 0xE3}, {0x83, 0x25}, {0xE3, 0x00},
                      {0xC0, 0x3A}, {0x43, 0xC8}}));
}

TEST(FmOpl, RhythmModeLoadsTheDrumsAndKeysTheBassDrumChannel) {
    OplMachine s;
    const Writes on = s.Take({{0x0E, 0x30}});
    ASSERT_FALSE(on.empty());
    EXPECT_EQ(on.front(), (OplRegisterWrite{0xBD, 0x30}));
    EXPECT_EQ(on.back(), (OplRegisterWrite{0xB6, 0x20}));
    // The snare is one operator at 14h: no carrier registers at 17h.
    bool snare = false;
    for (const OplRegisterWrite& w : on) {
        snare = snare || w == OplRegisterWrite{0x34, 0x01};
        EXPECT_NE(w.reg, 0x37) << "snare carrier";
    }
    EXPECT_TRUE(snare);
    // Channel 7's frequency belongs to the drums now.
    EXPECT_TRUE(s.Take({{0x17, 0x55}, {0x27, 0x15}}).empty());
    // Tom keyed without its key bit; two drum volumes in 37h: snare 10 x 4
    // over base 0, high-hat 5 x 4 over base 3.
    EXPECT_EQ(s.Take({{0x28, 0x15}}), (Writes{{0xB8, 0x0A}}));
    EXPECT_EQ(s.Take({{0x37, 0x5A}}), (Writes{{0x54, 0x28}, {0x51, 0x17}}));
    // Rhythm off: channels 6-8 get their instruments back, forced.
    const Writes off = s.Take({{0x0E, 0x00}});
    ASSERT_FALSE(off.empty());
    EXPECT_EQ(off.front(), (OplRegisterWrite{0xBD, 0x00}));
    EXPECT_FALSE(s.m.sound.fmOpl.rhythm);
}

// Any stream of writes: nothing out of range, and after the route stops every
// operator is at its lowest level and every key off, so nothing sounds.
TEST(FmOpl, RandomWritesLeaveNothingSoundingAfterShutdown) {
    OplMachine s;
    std::mt19937 random(14);
    for (int i = 0; i < 200000; i++) s.Fm(uint8_t(random() & 0x7F), uint8_t(random()));
    for (int c = 0; c < FmChannels; c++) s.Fm(uint8_t(0x20 + c), 0x1F);   // all keys on
    s.Fm(0x0E, 0x3F);
    SoundBlasterDriver.Shutdown(s.m);
    const uint8_t* regs = s.m.sound.fmOpl.cache;   // what the chip holds
    const int ops[FmChannels] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
    for (int c = 0; c < FmChannels; c++) {
        EXPECT_EQ(regs[0x40 + ops[c]] & 0x3F, 0x3F) << c;
        EXPECT_EQ(regs[0x43 + ops[c]] & 0x3F, 0x3F) << c;
        EXPECT_EQ(regs[0xB0 + c] & 0x20, 0) << c;
    }
    EXPECT_EQ(regs[0xBD], 0);
    // Half a second later only the offset of the silent operators' negative
    // half-waves remains, about one step each.
    int32_t acc[188];
    for (int block = 0; block < 60; block++) {
        std::fill(std::begin(acc), std::end(acc), 0);
        OplRender(s.host.devices.opl, acc, 188, 1 << 16);
    }
    for (int j = 0; j < 188; j++) EXPECT_LE(std::abs(acc[j]), 18) << j;
}
