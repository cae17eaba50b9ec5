// SPDX-License-Identifier: GPL-3.0-or-later
// The YM2413 on General MIDI: the note table, the byte stream that reaches
// the MIDI line for sequences of YM2413 writes, the split route, and that
// nothing keeps sounding on the synthesiser after a pause or the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

#include "platform/mpu401.h"
#include "sound/fm_route.h"
#include "tests/sound/sound_fixture.h"

namespace {

using sound_test::SoundMachine;
using Bytes = std::vector<uint8_t>;

bool HaveSoundFont() {
    return std::filesystem::exists(DefaultSoundFont);
}

struct MidiMachine : SoundMachine {
    explicit MidiMachine(int route = FmOnMidi) : SoundMachine(nullptr, 3, 15, route) {}
    Bytes Take(std::initializer_list<std::pair<uint8_t, uint8_t>> writes) {
        midi.clear();
        opl.clear();
        for (auto [reg, value] : writes) Fm(reg, value);
        return midi;
    }
    int Voices() { return MpuActiveVoices(host.devices.mpu); }
};

Bytes Bend(int channel, int index) {
    const uint16_t b = FmNoteFor(index).bend;
    return {uint8_t(0xE0 + channel), uint8_t(b & 0x7F), uint8_t(b >> 7)};
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

class FmMidi : public testing::Test {
protected:
    void SetUp() override {
        if (!HaveSoundFont()) GTEST_SKIP() << "no General MIDI SoundFont installed";
    }
};

}  // namespace

TEST(FmMidiNotes, TableRowsFollowTheRule) {
    struct Row {
        int block, fnumber, note, bend;
    } rows[] = {{0, 256, 19, 8171}, {4, 256, 67, 8171}, {4, 265, 68, 8034}, {4, 289, 69, 8205},
                {7, 511, 115, 8159}, {0, 0, 0, 8192}, {7, 0, 0, 8192}, {0, 1, 0, 8192}};
    for (const Row& r : rows) {
        const NoteBend nb = FmNoteFor(r.block << 9 | r.fnumber);
        EXPECT_EQ(nb.note, r.note) << r.block << " " << r.fnumber;
        EXPECT_EQ(nb.bend, r.bend) << r.block << " " << r.fnumber;
    }
    for (int index = 0; index < 4096; index++) {
        EXPECT_LE(FmNoteFor(index).note, 127);
        EXPECT_LT(FmNoteFor(index).bend, 16384);
    }
}

TEST_F(FmMidi, StartPutsEveryChannelOnTheUserProgramAtVolumeZero) {
    MidiMachine s;
    ASSERT_EQ(s.sb().FmRoute, FmOnMidi);
    Bytes expected;
    for (int c = 0; c < 9; c++) expected.insert(expected.end(), {uint8_t(0xC0 + c), 90});
    for (int c = 0; c < 9; c++) expected.insert(expected.end(), {uint8_t(0xB0 + c), 7, 0});
    expected.insert(expected.end(), {0xB9, 7, 127});
    EXPECT_EQ(s.midi, expected);
}

TEST_F(FmMidi, NotesBendsVolumesAndProgramsEachWithItsStatusByte) {
    MidiMachine s;
    // Piano (program 1) at volume nibble 5: 127 - 5 x 16 / 3 = 101.
    EXPECT_EQ(s.Take({{0x30, 0x35}}), (Bytes{0xC0, 1, 0xB0, 7, 101}));
    // F-number 121h in block 4: note 69 and its bend, at key-on only.
    EXPECT_TRUE(s.Take({{0x10, 0x21}}).empty());
    EXPECT_EQ(s.Take({{0x20, 0x19}}), Join({{0x90, 69, 100}, Bend(0, 0x921)}));
    // A vibrato within the note: only the bend.
    EXPECT_EQ(s.Take({{0x10, 0x22}}), Bend(0, 0x922));
    EXPECT_TRUE(s.Take({{0x10, 0x22}, {0x20, 0x19}, {0x30, 0x35}}).empty());
    // Key-on with a new block sounds only the new note (its bend is the
    // same as the octave below's, so it is not sent again).
    EXPECT_EQ(s.Take({{0x20, 0x09}}), (Bytes{0x90, 69, 0}));
    EXPECT_EQ(s.Take({{0x20, 0x1B}}), (Bytes{0x90, 81, 100}));
    // Key-on with F-number 0 sends no note, only the centred bend; volume
    // 15 is 0; the user instrument is program 90.
    EXPECT_EQ(s.Take({{0x11, 0x00}, {0x21, 0x10}}), (Bytes{0xE1, 0x00, 0x40}));
    EXPECT_EQ(s.Take({{0x31, 0x0F}}), Bytes{});
    EXPECT_EQ(s.Take({{0x31, 0x1F}, {0x31, 0x0E}}), (Bytes{0xC1, 40, 0xC1, 90, 0xB1, 7, 127 - 14 * 16 / 3}));
    // Channels 9-15 do not exist; registers from 40h on are not the chip's.
    EXPECT_TRUE(s.Take({{0x19, 0x55}, {0x29, 0x1F}, {0x3F, 0x12}, {0x40, 0x01}, {0xFF, 0xFF}}).empty());
}

TEST_F(FmMidi, RhythmBecomesDrumNotesOnTheKeyBitsThatChange) {
    MidiMachine s;
    s.Take({{0x36, 0x05}, {0x37, 0x23}, {0x38, 0x41}});
    EXPECT_EQ(s.Take({{0x16, 0x21}, {0x26, 0x19}}), Join({{0x96, 69, 100}, Bend(6, 0x921)}));
    // The first rhythm write: channel 6's note off, then all five drums,
    // because the last key bits are unknown.
    EXPECT_EQ(s.Take({{0x0E, 0x30}}), (Bytes{0x96, 69, 0, 0x99, 42, 0, 0x99, 49, 0, 0x99, 47, 0,
                                             0x99, 40, 0, 0x99, 36, 127 - 3 * 5}));
    EXPECT_TRUE(s.Take({{0x0E, 0x30}}).empty());
    EXPECT_EQ(s.Take({{0x0E, 0x20}}), (Bytes{0x99, 36, 0}));
    // High-hat 2, snare 3, bass drum 5.
    EXPECT_EQ(s.Take({{0x0E, 0x39}}), (Bytes{0x99, 42, 127 - 6, 0x99, 40, 127 - 9, 0x99, 36, 127 - 15}));
    // Channels 6-8 belong to the drums now.
    EXPECT_TRUE(s.Take({{0x16, 0x30}, {0x27, 0x1F}, {0x38, 0x00}}).empty());
    EXPECT_EQ(s.Take({{0x0E, 0x00}}), (Bytes{0x99, 42, 0, 0x99, 40, 0, 0x99, 36, 0}));
}

// Split: the melody stays on the OPL; the rhythm register and the drum
// volumes also reach the MIDI side.
TEST_F(FmMidi, SplitRouteSendsOnlyTheRhythmToMidi) {
    MidiMachine s(FmSplit);
    ASSERT_EQ(s.sb().FmRoute, FmSplit);
    EXPECT_TRUE(s.m.sound.fmOpl.started);
    EXPECT_TRUE(s.Take({{0x30, 0x35}, {0x10, 0x21}, {0x20, 0x19}, {0x00, 0x21}}).empty());
    EXPECT_FALSE(s.opl.empty());
    EXPECT_EQ(s.Take({{0x36, 0x35}}), (Bytes{0xC6, 1, 0xB6, 7, 101}));
    EXPECT_EQ(s.Take({{0x0E, 0x30}}).size(), 15u);
    EXPECT_EQ(s.opl.front(), (OplRegisterWrite{0xBD, 0x30}));
}

TEST(FmMidiStart, WithoutItsSoundFontTheRouteFallsToNothing) {
    for (int route : {FmOnMidi, FmSplit}) {
        SoundMachine s(nullptr, 3, 15, route, "/nonexistent/gm.sf2");
        EXPECT_EQ(s.sb().FmRoute, FmOff) << route;
        EXPECT_TRUE(s.midi.empty());
        EXPECT_FALSE(s.m.sound.fmOpl.started) << "the OPL is stopped again";
        s.Fm(0x30, 0x35);
        s.Fm(0x20, 0x19);
        EXPECT_TRUE(s.midi.empty());
    }
}

// Any stream of writes, a pause in the middle: every message carries its
// status byte, and after a pause or the end nothing keeps sounding.
TEST_F(FmMidi, RandomWritesLeaveNothingSoundingAfterPauseAndShutdown) {
    MidiMachine s;
    std::mt19937 random(14);
    auto storm = [&] {
        for (int i = 0; i < 50000; i++) {
            s.Fm(uint8_t(random() & 0x3F), uint8_t(random()));
            if (i % 500 == 0) s.Blocks(1);
        }
        for (int c = 0; c < 9; c++) s.Fm(uint8_t(0x30 + c), 0x10);
        for (int c = 0; c < 9; c++) s.Fm(uint8_t(0x20 + c), 0x1F);
        s.Fm(0x0E, 0x3F);
        s.Blocks(2);
    };
    storm();
    ASSERT_GT(s.Voices(), 0);
    SoundBlasterDriver.Pause(s.m);
    s.Blocks(1200);   // ten seconds: long enough for the slowest release
    EXPECT_EQ(s.Voices(), 0) << "after the pause";
    SoundBlasterDriver.Resume(s.m);
    // The next frequency write after the pause sounds its note again.
    EXPECT_EQ(s.Take({{0x10, 0x21}}).front(), 0x90);
    storm();
    ASSERT_GT(s.Voices(), 0);
    s.midi.clear();
    SoundBlasterDriver.Shutdown(s.m);
    ASSERT_EQ(s.midi.size(), 16u * 3u);
    for (int c = 0; c < 16; c++)
        EXPECT_EQ(Bytes(s.midi.begin() + 3 * c, s.midi.begin() + 3 * c + 3), (Bytes{uint8_t(0xB0 + c), 0x7B, 0}));
    int32_t acc[188];
    for (int block = 0; block < 1200; block++) MpuRender(s.host.devices.mpu, acc, 188, 0);
    EXPECT_EQ(s.Voices(), 0) << "after the shutdown";
}
