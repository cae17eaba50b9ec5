// SPDX-License-Identifier: GPL-3.0-or-later
// The debug device on ports 2Eh and 2Fh, in the form MSX developers already
// write to in their emulators: 2Eh is the mode, bytes written to 2Fh are
// shown in that mode as lines of text (-debugdevice FILE, or - for the
// standard output).
//
// Port 2Eh: bit 6 set, no line feed when the mode changes; bits 5-4 the
// output: 0 off, 1 a line per byte, 2 bytes one after another, 3 (unused by
// the device) the exit request: the next byte on 2Fh ends the run with that
// byte as its exit status. Bits 3-0: in the line-per-byte mode, which of
// hexadecimal, binary, decimal and text (bits 0 to 3) each line shows; in the
// stream mode (bits 1-0), its one format.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

struct Machine;

struct DebugDeviceState {
    uint8_t mode = 0;              // port 2Eh
    std::FILE* stream = nullptr;   // null: the lines go nowhere
    bool toTerminal = false;       // control bytes are shown escaped
    bool exitRequested = false;
    uint8_t exitStatus = 0;
};

constexpr uint8_t DebugModeNoLineFeed = 0x40;
constexpr uint8_t DebugOutputOff = 0x00, DebugOutputLines = 0x10, DebugOutputStream = 0x20,
                  DebugOutputExit = 0x30;

// What one byte written to 2Fh shows in a mode: a whole line (with its line
// end) in the line-per-byte mode, the byte's text in the stream mode, nothing
// otherwise. emulatedTime is the machine's time in processor cycles.
std::string DebugDeviceText(uint8_t mode, uint8_t value, uint64_t emulatedTime);

// A program asks the run to end with its status: automation ends at once
// (tavo-headless exits with it), the window says so and runs on.
void RequestProgramExit(Machine& m, uint8_t status);
void WriteDebugMode(Machine& m, uint8_t value);
void WriteDebugData(Machine& m, uint8_t value);
