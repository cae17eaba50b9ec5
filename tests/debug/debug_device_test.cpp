// SPDX-License-Identifier: GPL-3.0-or-later
// The debug device: what each mode shows of a byte, and a cartridge that
// writes text, a byte and its exit request through ports 2Eh and 2Fh.
#include <gtest/gtest.h>

#include <fstream>

#include "debug/debug_device.h"
#include "tests/support/run_program.h"

TEST(DebugDevice, EachModeShowsTheByteItsWay) {
    struct Case {
        uint8_t mode, value;
        const char* text;
    } cases[] = {
        {0x1F, 0x41, "41h 01000001b 065 'A' emutime: 1234\n"},
        {0x11, 0x41, "41h emutime: 1234\n"},
        {0x1C, 0x07, "007 '.' emutime: 1234\x07\n"},
        {0x10, 0xFF, "emutime: 1234\n"},
        {0x20, 0x0A, "0Ah "},
        {0x21, 0x05, "00000101b "},
        {0x22, 0x09, "009 "},
        {0x63, 'T', "T"},
        {0x00, 0x41, ""},
        {0x30, 0x41, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DebugDeviceText(c.mode, c.value, 1234), c.text) << std::hex << int(c.mode) << " " << int(c.value);
}

TEST(DebugDevice, ACartridgeWritesItsLinesAndEndsTheRunWithItsStatus) {
    const std::string dir = MakeScratchDirectory("debugdevice");
    ProgramResult r = RunHeadless("-verbose 0 --frames 3000 -debugdevice out.txt " TAVO_TEST_ROM_DIR
                                  "/debug_device_probe.rom", dir);
    EXPECT_EQ(r.status, 7) << r.output;
    std::ifstream in(dir + "/out.txt");
    const std::string text(std::istreambuf_iterator<char>(in), {});
    // The mode changes to the line mode with a line feed; the exit request's
    // mode change writes one more.
    EXPECT_EQ(text.substr(0, 6), "TITLE\n");
    EXPECT_EQ(text.substr(6, 1), "\n");
    EXPECT_EQ(text.substr(7, 30), "41h 01000001b 065 'A' emutime:");
    EXPECT_EQ(text.back(), '\n');
    // Without the file the exit request still ends the run.
    ProgramResult quiet = RunHeadless("-verbose 0 --frames 3000 " TAVO_TEST_ROM_DIR "/debug_device_probe.rom", dir);
    EXPECT_EQ(quiet.status, 7) << quiet.output;
}
