// SPDX-License-Identifier: GPL-3.0-or-later
#include "debug/debug_device.h"

#include <array>

#include "app/entry.h"
#include "machine/machine.h"
#include "machine/messages.h"

namespace {

constexpr uint8_t OutputMask = 0x30;
constexpr int LinesPerFrame = 313;

std::string Hex(uint8_t value) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    return std::string{Digits[value >> 4], Digits[value & 15], 'h'};
}

std::string Binary(uint8_t value) {
    std::string bits;
    for (int bit = 7; bit >= 0; bit--) bits += char('0' + (value >> bit & 1));
    return bits + 'b';
}

std::string Decimal(uint8_t value) {
    char text[4];
    std::snprintf(text, sizeof text, "%03u", unsigned(value));
    return text;
}

bool Printable(uint8_t value) {
    return value >= 0x20 && value < 0x7F;
}

// A line per byte: each format whose bit is set, in the order of the bits,
// then the time; a control byte shows as '.' and follows the line raw.
std::string Line(uint8_t mode, uint8_t value, uint64_t time) {
    std::string line;
    auto add = [&](const std::string& part) { line += (line.empty() ? "" : " ") + part; };
    if (mode & 1) add(Hex(value));
    if (mode & 2) add(Binary(value));
    if (mode & 4) add(Decimal(value));
    if (mode & 8) add(std::string{'\'', char(Printable(value) ? value : '.'), '\''});
    add("emutime: " + std::to_string(time));
    if ((mode & 8) && !Printable(value)) line += char(value);
    return line + '\n';
}

std::string Streamed(uint8_t mode, uint8_t value) {
    switch (mode & 3) {
    case 0: return Hex(value) + ' ';
    case 1: return Binary(value) + ' ';
    case 2: return Decimal(value) + ' ';
    default: return std::string(1, char(value));
    }
}

// Bytes a terminal shows as they are; the rest as \xNN, so that a program
// cannot drive the user's terminal.
void Write(DebugDeviceState& d, const std::string& text) {
    if (!d.stream) return;
    for (const char c : text) {
        const auto byte = uint8_t(c);
        if (d.toTerminal && !Printable(byte) && c != '\n' && c != '\t') std::fprintf(d.stream, "\\x%02x", byte);
        else std::fputc(c, d.stream);
        if (c == '\n') std::fflush(d.stream);
    }
}

// Processor cycles since the machine started: frames of 313 lines, the line
// under way, its thirds gone by (a slice each), the part of this one run.
uint64_t EmulatedTime(const Machine& m) {
    const uint64_t period = uint64_t(m.cpu.TickPeriod > 0 ? m.cpu.TickPeriod : 0);
    const uint64_t line = uint64_t(m.vdp.ScanLine > 0 ? m.vdp.ScanLine : 0);
    const uint64_t phase = uint64_t(m.vdp.LinePhase > 0 ? m.vdp.LinePhase % TicksPerLine : 0);
    const int32_t left = m.cpu.CycleCounter;
    const uint64_t run = left >= 0 && uint64_t(left) <= period ? period - uint64_t(left) : 0;
    return ((m.clock.FramesRun * LinesPerFrame + line) * TicksPerLine + phase) * period + run;
}

}  // namespace

void RequestProgramExit(Machine& m, uint8_t status) {
    DebugDeviceState& d = m.debugDevice;
    d.exitRequested = true;
    d.exitStatus = status;
    // Automation ends at once; the window says so and runs on.
    if (m.hooks) m.cpu.RunFlag = 0;
    else Tell(m, "The program ended with status %u", unsigned(status));
}

std::string DebugDeviceText(uint8_t mode, uint8_t value, uint64_t emulatedTime) {
    switch (mode & OutputMask) {
    case DebugOutputLines: return Line(mode, value, emulatedTime);
    case DebugOutputStream: return Streamed(mode, value);
    default: return {};
    }
}

void WriteDebugMode(Machine& m, uint8_t value) {
    DebugDeviceState& d = m.debugDevice;
    if (value != d.mode && !(value & DebugModeNoLineFeed)) Write(d, "\n");
    d.mode = value;
}

void WriteDebugData(Machine& m, uint8_t value) {
    DebugDeviceState& d = m.debugDevice;
    if ((d.mode & OutputMask) == DebugOutputExit) return RequestProgramExit(m, value);
    Write(d, DebugDeviceText(d.mode, value, EmulatedTime(m)));
}
