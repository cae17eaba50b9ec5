// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "machine/io_ports.h"
#include "machine/machine.h"
#include "machine/rtc.h"
#include "tests/machine/machine_fixture.h"

namespace {

using namespace machine_test;

struct IoMachine : MachineUnderTest {
    IoMachine() {
        InitIoState(m);
        RecordSound(m);
    }
};

// Everything written to a stream, read back from the start.
std::string Contents(FILE* stream) {
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    for (int c; (c = std::fgetc(stream)) != EOF;) text.push_back(static_cast<char>(c));
    return text;
}

TEST(IoPorts, PowerOnState) {
    IoMachine t;
    for (int row = 0; row < 16; ++row) EXPECT_EQ(t.m.io.KeyMatrix[row], 0xFF);
    EXPECT_EQ(t.m.io.JoyState[0], 0xBF);
    EXPECT_EQ(t.m.io.JoyState[1], 0xBF);
    for (int r = 0; r < 16; ++r) {
        const uint8_t expected = r == 7 ? 0xFD : r == 14 ? 0xFF : 0;
        EXPECT_EQ(t.m.io.PsgRegisters[r], expected) << r;
    }
    EXPECT_EQ(InPort(t.m, 0xAA), 0);
    EXPECT_EQ(InPort(t.m, 0xAB), 0);
}

TEST(IoPorts, PpiBitSetResetAndModeByte) {
    struct Case {
        uint8_t portC;
        uint8_t command;
        uint8_t portCAfter;
        uint8_t controlAfter;
        int click;
    };
    const Case cases[] = {
        {0x00, 0x0F, 0x80, 0x00, 0x80},   // set bit 7: click on
        {0xFF, 0x0E, 0x7F, 0x00, 0x00},   // clear bit 7
        {0x00, 0x01, 0x01, 0x00, 0x00},   // set bit 0
        {0x0F, 0x06, 0x07, 0x00, 0x00},   // clear bit 3
        {0x85, 0x82, 0x85, 0x82, 0x80},   // a mode byte leaves port C alone
    };
    for (const Case& c : cases) {
        IoMachine t;
        t.m.io.PpiPortC = c.portC;
        OutPort(t.m, 0xAB, c.command);
        EXPECT_EQ(InPort(t.m, 0xAA), c.portCAfter) << int(c.command);
        EXPECT_EQ(InPort(t.m, 0xAB), c.controlAfter) << int(c.command);
        EXPECT_EQ(SoundCalls(), (std::vector<SoundCall>{{'C', 0, c.click}})) << int(c.command);
    }
}

TEST(IoPorts, PortCSelectsTheKeyboardRowAndTheClick) {
    IoMachine t;
    t.m.io.KeyMatrix[8] = 0xFE;
    OutPort(t.m, 0xAA, 0x88);
    EXPECT_EQ(InPort(t.m, 0xA9), 0xFE);
    OutPort(t.m, 0xAA, 0x0B);
    EXPECT_EQ(InPort(t.m, 0xA9), 0xFF);   // row 11: never written
    EXPECT_EQ(SoundCalls(), (std::vector<SoundCall>{{'C', 0, 0x80}, {'C', 0, 0x00}}));
}

TEST(IoPorts, PsgRegister14ReadsTheSelectedJoystick) {
    struct Case {
        uint8_t r15;
        uint8_t joy0;
        uint8_t joy1;
        uint8_t expected;
    };
    const Case cases[] = {
        {0x0F, 0xBF, 0xBF, 0x3F}, {0x00, 0xBF, 0xBF, 0x0F}, {0x10, 0xBF, 0xBF, 0x7F},
        {0x03, 0xBE, 0xBF, 0x3E},   // port 1, up pressed
        {0x03, 0xAF, 0xBF, 0x2F},   // port 1, trigger A pressed
        {0x4C, 0xB0, 0xB7, 0x37},   // port 2, right pressed; port 1 ignored
        {0x40, 0xBF, 0xBF, 0x0F}, {0x60, 0xBF, 0xB0, 0x7F},
    };
    for (const Case& c : cases) {
        IoMachine t;
        t.m.io.JoyState[0] = c.joy0;
        t.m.io.JoyState[1] = c.joy1;
        OutPort(t.m, 0xA0, 15);
        OutPort(t.m, 0xA1, c.r15);
        OutPort(t.m, 0xA0, 14);
        EXPECT_EQ(InPort(t.m, 0xA2), c.expected) << std::hex << int(c.r15);
    }
}

TEST(IoPorts, PsgWritesAreStoredAndReachTheSoundSideOnce) {
    IoMachine t;
    OutPort(t.m, 0xA0, 0x17);   // latch keeps 4 bits: register 7
    OutPort(t.m, 0xA1, 0xB8);
    EXPECT_EQ(t.m.io.PsgRegisters[7], 0xB8);
    EXPECT_EQ(InPort(t.m, 0xA2), 0xB8);
    EXPECT_EQ(SoundCalls(), (std::vector<SoundCall>{{'P', 7, 0xB8}}));
    for (uint8_t port : {0xA0, 0xA1}) EXPECT_EQ(InPort(t.m, port), 0xFF);
}

TEST(IoPorts, FmWritesGoThroughTheLatch) {
    IoMachine t;
    OutPort(t.m, 0x7C, 0x30);
    OutPort(t.m, 0x7D, 0x45);
    EXPECT_EQ(SoundCalls(), (std::vector<SoundCall>{{'F', 0x30, 0x45}}));
    EXPECT_EQ(InPort(t.m, 0x7C), 0xFF);
    EXPECT_EQ(InPort(t.m, 0x7D), 0xFF);
}

TEST(IoPorts, SerialOutputIsMaskedToTheCharacterLength) {
    struct Case {
        uint8_t mode;
        uint8_t mask;
    };
    for (const Case c : {Case{0x00, 0x1F}, Case{0x04, 0x3F}, Case{0x48, 0x7F}, Case{0x0C, 0xFF}}) {
        IoMachine t;
        t.m.io.SerialOutStream = std::tmpfile();
        OutPort(t.m, 0x81, c.mode);
        OutPort(t.m, 0x80, 0xFF);
        EXPECT_EQ(InPort(t.m, 0x80), c.mask);
        EXPECT_EQ(Contents(t.m.io.SerialOutStream), std::string(1, static_cast<char>(c.mask)));
        EXPECT_EQ(InPort(t.m, 0x81), 0x85);
        std::fclose(t.m.io.SerialOutStream);
    }
}

TEST(IoPorts, PrinterTakesBytesOnPort91AndIsAlwaysReady) {
    IoMachine t;
    t.m.io.PrinterStream = std::tmpfile();
    OutPort(t.m, 0x91, 'H');
    OutPort(t.m, 0x90, 'X');   // the strobe port: nothing to print
    OutPort(t.m, 0x91, 'i');
    EXPECT_EQ(Contents(t.m.io.PrinterStream), "Hi");
    EXPECT_EQ(InPort(t.m, 0x90), 0xFD);
    EXPECT_EQ(InPort(t.m, 0x91), 0xFF);
    std::fclose(t.m.io.PrinterStream);
}

TEST(IoPorts, UnlistedPortsAreIgnoredAndReadFF) {
    IoMachine t;
    t.m.io.PrinterStream = std::tmpfile();
    t.m.io.SerialOutStream = t.m.io.PrinterStream;
    for (int port = 0; port < 256; ++port) {
        const bool listed = port == 0x7C || port == 0x7D || port == 0x80 || port == 0x81 || port == 0x91 ||
                            (port >= 0x98 && port <= 0x9B) || port == 0xA0 || port == 0xA1 || port == 0xA8 ||
                            port == 0xAA || port == 0xAB || port == 0xB4 || port == 0xB5 || port >= 0xFC;
        if (listed) continue;
        OutPort(t.m, static_cast<uint16_t>(port), 0x5A);
        const bool readable = port == 0x90 || port == 0x98 || port == 0x99 || port == 0xA2 || port == 0xA9;
        if (!readable) {
            EXPECT_EQ(InPort(t.m, static_cast<uint16_t>(port)), 0xFF) << std::hex << port;
        }
    }
    // Nothing latched, stored, sent or selected.
    EXPECT_EQ(t.m.io.PsgLatch, 0);
    EXPECT_EQ(t.m.io.FmLatch, 0);
    EXPECT_EQ(t.m.io.RtcLatch, 0);
    EXPECT_EQ(t.m.io.PpiPortC, 0);
    EXPECT_EQ(t.m.io.SerialMode, 0);
    EXPECT_EQ(t.m.memory.PrimarySlotRegister, 0);
    EXPECT_EQ(Contents(t.m.io.PrinterStream), "");
    EXPECT_TRUE(SoundCalls().empty());
    std::fclose(t.m.io.PrinterStream);
}

TEST(IoPorts, OnlyTheLowByteOfThePortIsDecoded) {
    IoMachine t;
    OutPort(t.m, 0x12A8, 0x55);
    EXPECT_EQ(InPort(t.m, 0xFFA8), 0x55);
    OutPort(t.m, 0x34FE, 0x09);
    EXPECT_EQ(InPort(t.m, 0x00FE), 0xF9);   // 8 RAM blocks: mask 7
    OutPort(t.m, 0x07B4, 13);
    OutPort(t.m, 0x07B5, 0x02);
    EXPECT_EQ(InPort(t.m, 0xABB5), 0xF2);
}

}  // namespace
