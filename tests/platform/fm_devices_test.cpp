// SPDX-License-Identifier: GPL-3.0-or-later
// The OPL chip and the MPU-401 as software devices: the OPL's status and
// timers as the detection reads them, the MPU-401's reset and UART mode, and
// the MIDI byte stream cut into messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/midi_parser.h"
#include "platform/mpu401.h"
#include "platform/opl_chip.h"

namespace {

void OplWrite(OplChip& chip, uint8_t reg, uint8_t value) {
    OplPortWrite(chip, OplPort, reg);
    OplPortWrite(chip, OplPort + 1, value);
}

// Status reads until the timer flags show, at most limit.
int ReadsUntilFlagged(OplChip& chip, int limit) {
    for (int i = 1; i <= limit; i++)
        if (OplPortRead(chip, OplPort) & 0x80) return i;
    return -1;
}

}  // namespace

TEST(OplChipDevice, StatusTellsTheOpl2FromTheOpl3) {
    OplChip chip;
    InstallOpl(chip, OplType::Opl3);
    EXPECT_EQ(OplPortRead(chip, OplPort), 0x00);
    InstallOpl(chip, OplType::Opl2);
    EXPECT_EQ(OplPortRead(chip, OplPort), 0x06);
    InstallOpl(chip, OplType::None);
    EXPECT_EQ(OplPortRead(chip, OplPort), 0xFF);
}

// Timer 1 counts every 80 us and timer 2 every 320 us from their start value
// to overflow; each port access takes about 1 us.
TEST(OplChipDevice, TimersExpireAfterTheirCountAndFlagsClearOnReset) {
    struct Case {
        uint8_t reg, value, control, flag;
        int accesses;   // from the start to the flag, the start write included
    } cases[] = {{0x02, 0xFF, 0x21, 0x40, 80}, {0x02, 0xFE, 0x21, 0x40, 160}, {0x03, 0xFF, 0x42, 0x20, 320}};
    for (const Case& c : cases) {
        OplChip chip;
        InstallOpl(chip, OplType::Opl3);
        OplWrite(chip, c.reg, c.value);
        OplWrite(chip, 0x04, c.control);
        const int reads = ReadsUntilFlagged(chip, 1000);
        EXPECT_NEAR(reads + 2, c.accesses, 2) << int(c.reg) << " " << int(c.value);
        EXPECT_EQ(OplPortRead(chip, OplPort), 0x80 | c.flag);
        OplWrite(chip, 0x04, 0x80);
        EXPECT_EQ(OplPortRead(chip, OplPort), 0x00);
    }
    // A masked timer never raises its flag.
    OplChip chip;
    InstallOpl(chip, OplType::Opl3);
    OplWrite(chip, 0x02, 0xFF);
    OplWrite(chip, 0x04, 0x41);
    EXPECT_EQ(ReadsUntilFlagged(chip, 1000), -1);
}

TEST(OplChipDevice, AnOpl2HasNoSecondBank) {
    std::vector<OplRegisterWrite> trace;
    OplChip chip;
    chip.trace = &trace;
    InstallOpl(chip, OplType::Opl2);
    OplPortWrite(chip, OplPort + 2, 0x05);
    OplPortWrite(chip, OplPort + 3, 0x01);
    OplWrite(chip, 0x20, 0x21);
    EXPECT_EQ(trace, (std::vector<OplRegisterWrite>{{0x20, 0x21}}));
    InstallOpl(chip, OplType::Opl3);
    OplPortWrite(chip, OplPort + 2, 0x05);
    OplPortWrite(chip, OplPort + 3, 0x01);
    EXPECT_EQ(trace.back(), (OplRegisterWrite{0x105, 0x01}));
}

TEST(Mpu401Device, ResetAndUartModeAreAcknowledged) {
    if (!std::filesystem::exists(DefaultSoundFont)) GTEST_SKIP() << "no General MIDI SoundFont installed";
    std::vector<uint8_t> trace;
    Mpu401 mpu;
    mpu.trace = &trace;
    InstallMpu401(mpu, 0x330, nullptr);
    MpuSetRate(mpu, 22222);
    MpuPortWrite(mpu, 0x330, 0x90);   // not in UART mode yet: not MIDI
    EXPECT_EQ(MpuPortRead(mpu, 0x331) & 0x40, 0) << "ready for a command";
    MpuPortWrite(mpu, 0x331, 0xFF);
    EXPECT_EQ(MpuPortRead(mpu, 0x331) & 0x80, 0) << "an acknowledgement waits";
    EXPECT_EQ(MpuPortRead(mpu, 0x330), 0xFE);
    EXPECT_EQ(MpuPortRead(mpu, 0x331) & 0x80, 0x80);
    MpuPortWrite(mpu, 0x331, 0x3F);
    EXPECT_EQ(MpuPortRead(mpu, 0x330), 0xFE);
    for (uint8_t b : {0xC0, 0x00, 0x90, 0x3C, 0x64}) MpuPortWrite(mpu, 0x330, b);
    EXPECT_EQ(trace, (std::vector<uint8_t>{0xC0, 0x00, 0x90, 0x3C, 0x64}));
    int32_t acc[256] = {};
    MpuRender(mpu, acc, 256, 1 << 16);
    EXPECT_GT(MpuActiveVoices(mpu), 0);
    // The note ends by running status: a note-on with velocity 0.
    MpuPortWrite(mpu, 0x330, 0x3C);
    MpuPortWrite(mpu, 0x330, 0x00);
    for (int i = 0; i < 5 * 22222 / 256; i++) MpuRender(mpu, acc, 256, 1 << 16);
    EXPECT_EQ(MpuActiveVoices(mpu), 0);
    // Nothing answers at another port.
    EXPECT_EQ(MpuPortRead(mpu, 0x300), 0xFF);
}

// While the SoundFont loads, what the synthesiser is told waits in a queue
// of fixed size; a full queue waits for the load, and nothing is lost.
TEST(Mpu401Device, MessagesBeyondTheQueueWhileLoadingAreKept) {
    if (!std::filesystem::exists(DefaultSoundFont)) GTEST_SKIP() << "no General MIDI SoundFont installed";
    Mpu401 mpu;
    InstallMpu401(mpu, 0x330, nullptr);
    MpuSetRate(mpu, 22222);
    MpuPortWrite(mpu, 0x331, 0xFF);
    MpuPortWrite(mpu, 0x331, 0x3F);
    for (int i = 0; i < 20000; i++) {
        MpuPortWrite(mpu, 0x330, 0xB0);
        MpuPortWrite(mpu, 0x330, 0x07);
        MpuPortWrite(mpu, 0x330, uint8_t(i & 0x7F));
    }
    for (uint8_t b : {0x90, 0x3C, 0x64}) MpuPortWrite(mpu, 0x330, b);
    int32_t acc[256] = {};
    MpuRender(mpu, acc, 256, 1 << 16);
    EXPECT_GT(MpuActiveVoices(mpu), 0) << "the last note, after 20000 messages";
}

TEST(Mpu401Device, WithoutItsSoundFontItAnswersNothing) {
    Mpu401 mpu;
    InstallMpu401(mpu, 0x330, "/nonexistent/gm.sf2");
    MpuPortWrite(mpu, 0x331, 0xFF);
    EXPECT_EQ(MpuPortRead(mpu, 0x331), 0xFF);
    EXPECT_EQ(MpuPortRead(mpu, 0x330), 0xFF);
    EXPECT_EQ(MpuActiveVoices(mpu), 0);
}

TEST(MidiParserTest, RunningStatusRealTimeAndSystemExclusive) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<MidiMessage> messages;
    } cases[] = {
        {{0x90, 0x3C, 0x64, 0x3E, 0x64}, {{0x90, 0x3C, 0x64}, {0x90, 0x3E, 0x64}}},
        {{0xC0, 0x05, 0x06}, {{0xC0, 0x05, 0}, {0xC0, 0x06, 0}}},
        {{0x90, 0x3C, 0xF8, 0x64}, {{0x90, 0x3C, 0x64}}},
        {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x3C, 0x64}, {}},
        {{0x3C, 0x64, 0xE0, 0x00, 0x40}, {{0xE0, 0x00, 0x40}}},
        {{0x90, 0x3C, 0xB0, 0x07, 0x7F}, {{0xB0, 0x07, 0x7F}}},
    };
    for (const Case& c : cases) {
        MidiParser p;
        std::vector<MidiMessage> seen;
        for (uint8_t b : c.bytes) {
            MidiMessage msg;
            if (MidiParse(p, b, msg)) seen.push_back(msg);
        }
        EXPECT_EQ(seen, c.messages) << int(c.bytes[0]) << " " << c.bytes.size();
    }
}
