// SPDX-License-Identifier: GPL-3.0-or-later
// The I/O port map: one handler per low port byte, each way.
#include "machine/io_ports.h"

#include <unistd.h>

#include <array>

#include "host/host.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "machine/rtc.h"
#include "sound/sound.h"
#include "video/vdp.h"

namespace {

using OutHandler = void (*)(Machine& m, uint8_t port, uint8_t value);
using InHandler = uint8_t (*)(Machine& m, uint8_t port);

// The serial character length, 5 to 8 bits, from bits 2-3 of the mode.
uint8_t SerialMask(uint8_t mode) {
    return static_cast<uint8_t>((0x20 << ((mode >> 2) & 3)) - 1);
}

// Bytes a terminal shows as they are: printable ASCII, the line controls CR,
// LF, TAB and BS, and the bytes above 9Fh (text in the terminal's encoding).
// The rest (escape sequences, C1 controls) is shown as \xNN.
bool ShownAsIs(uint8_t value) {
    if (value == '\r' || value == '\n' || value == '\t' || value == '\b') return true;
    return (value >= 0x20 && value < 0x7F) || value >= 0xA0;
}

void Put(FILE* stream, uint8_t value, bool terminal) {
    if (!stream) return;
    if (terminal && !ShownAsIs(value)) std::fprintf(stream, "\\x%02x", value);
    else std::fputc(value, stream);
}

void OutIgnored(Machine&, uint8_t, uint8_t) {}
void OutFmLatch(Machine& m, uint8_t, uint8_t value) { m.io.FmLatch = value; }
void OutFmData(Machine& m, uint8_t, uint8_t value) { SoundFmEntry(m, m.io.FmLatch, value); }
void OutSerialData(Machine& m, uint8_t, uint8_t value) {
    Put(m.io.SerialOutStream, value & SerialMask(m.io.SerialMode), m.io.SerialToTerminal);
}
void OutSerialMode(Machine& m, uint8_t, uint8_t value) { m.io.SerialMode = value; }
// Each line reaches the file or FIFO as it ends, for a reader following it.
void OutPrinter(Machine& m, uint8_t, uint8_t value) {
    Put(m.io.PrinterStream, value, m.io.PrinterToTerminal);
    if (value == '\n' && m.io.PrinterStream) std::fflush(m.io.PrinterStream);
}
void OutDebugMode(Machine& m, uint8_t, uint8_t value) { WriteDebugMode(m, value); }
void OutDebugData(Machine& m, uint8_t, uint8_t value) { WriteDebugData(m, value); }
void OutVdpData(Machine& m, uint8_t, uint8_t value) { VdpWriteData(m, value); }
void OutVdpControl(Machine& m, uint8_t, uint8_t value) { VdpWriteControl(m, value); }
void OutVdpPalette(Machine& m, uint8_t, uint8_t value) { VdpWritePalette(m, value); }
void OutVdpIndirect(Machine& m, uint8_t, uint8_t value) { VdpWriteIndirect(m, value); }
void OutPsgLatch(Machine& m, uint8_t, uint8_t value) { m.io.PsgLatch = value & 0x0F; }
void OutPsgData(Machine& m, uint8_t, uint8_t value) {
    m.io.PsgRegisters[m.io.PsgLatch] = value;
    SoundPsgEntry(m, m.io.PsgLatch, value);
}
void OutPrimarySlot(Machine& m, uint8_t, uint8_t value) { WritePrimarySlot(m, value); }
void OutPpiPortC(Machine& m, uint8_t, uint8_t value) {
    m.io.PpiPortC = value;
    SoundSetClick(m, value & 0x80);
}
// A mode byte (bit 7 set) is only stored; otherwise the byte sets or clears one
// bit of port C: bits 1-3 the bit number, bit 0 its new value.
void OutPpiControl(Machine& m, uint8_t, uint8_t value) {
    if (value & 0x80) {
        m.io.PpiControl = value;
    } else {
        const uint8_t bit = static_cast<uint8_t>(1 << ((value >> 1) & 7));
        m.io.PpiPortC = (value & 1) ? (m.io.PpiPortC | bit) : (m.io.PpiPortC & ~bit);
    }
    SoundSetClick(m, m.io.PpiPortC & 0x80);
}
void OutRtcLatch(Machine& m, uint8_t, uint8_t value) { m.io.RtcLatch = value & 0x0F; }
void OutRtcData(Machine& m, uint8_t, uint8_t value) { WriteRtc(m, m.io.RtcLatch, value); }
void OutMapper(Machine& m, uint8_t port, uint8_t value) { WriteMapper(m, port - 0xFC, value); }

uint8_t InNothing(Machine&, uint8_t) { return 0xFF; }
// No serial input ever arrives: the data port reads the character mask.
uint8_t InSerialData(Machine& m, uint8_t) { return SerialMask(m.io.SerialMode); }
// Transmitter ready and empty, data set ready, receiver never ready.
uint8_t InSerialStatus(Machine&, uint8_t) { return 0x85; }
uint8_t InPrinterStatus(Machine&, uint8_t) { return 0xFD; }
uint8_t InVdpData(Machine& m, uint8_t) { return VdpReadData(m); }
uint8_t InVdpStatus(Machine& m, uint8_t) { return VdpReadStatus(m); }
// Register 14 is joystick input: register 15 chooses the port (bit 6) and its
// output bits hold the button lines low; bit 7, the cassette input, reads 0.
// The others read back what was written, nothing the chip counts: a read
// leaves the synthesised chip where it is.
uint8_t InPsgData(Machine& m, uint8_t) {
    const IoState& io = m.io;
    if (io.PsgLatch != 14) return io.PsgRegisters[io.PsgLatch];
    const uint8_t r15 = io.PsgRegisters[15];
    if (r15 & 0x40) {
        if (r15 & 0x20) return 0x7F;
        return static_cast<uint8_t>((((r15 & 0x0C) << 2) | 0x4F) & io.JoyState[1]);
    }
    if (r15 & 0x10) return 0x7F;
    return static_cast<uint8_t>((((r15 & 0x03) << 4) | 0x4F) & io.JoyState[0]);
}
uint8_t InPrimarySlot(Machine& m, uint8_t) { return ReadPrimarySlot(m); }
uint8_t InKeyboard(Machine& m, uint8_t) { return ReadKeyboardRow(m, m.io.PpiPortC & 0x0F); }
uint8_t InPpiPortC(Machine& m, uint8_t) { return m.io.PpiPortC; }
uint8_t InPpiControl(Machine& m, uint8_t) { return m.io.PpiControl; }
uint8_t InRtcData(Machine& m, uint8_t) { return ReadRtc(m, m.io.RtcLatch); }
uint8_t InMapper(Machine& m, uint8_t port) { return ReadMapper(m, port - 0xFC); }

constexpr std::array<OutHandler, 256> OutTable = [] {
    std::array<OutHandler, 256> t{};
    t.fill(OutIgnored);
    t[0x7C] = OutFmLatch;
    t[0x7D] = OutFmData;
    t[0x80] = OutSerialData;
    t[0x81] = OutSerialMode;
    t[0x2E] = OutDebugMode;
    t[0x2F] = OutDebugData;
    t[0x91] = OutPrinter;
    t[0x98] = OutVdpData;
    t[0x99] = OutVdpControl;
    t[0x9A] = OutVdpPalette;
    t[0x9B] = OutVdpIndirect;
    t[0xA0] = OutPsgLatch;
    t[0xA1] = OutPsgData;
    t[0xA8] = OutPrimarySlot;
    t[0xAA] = OutPpiPortC;
    t[0xAB] = OutPpiControl;
    t[0xB4] = OutRtcLatch;
    t[0xB5] = OutRtcData;
    for (int port = 0xFC; port <= 0xFF; ++port) t[port] = OutMapper;
    return t;
}();

constexpr std::array<InHandler, 256> InTable = [] {
    std::array<InHandler, 256> t{};
    t.fill(InNothing);
    t[0x80] = InSerialData;
    t[0x81] = InSerialStatus;
    t[0x90] = InPrinterStatus;
    t[0x98] = InVdpData;
    t[0x99] = InVdpStatus;
    t[0xA2] = InPsgData;
    t[0xA8] = InPrimarySlot;
    t[0xA9] = InKeyboard;
    t[0xAA] = InPpiPortC;
    t[0xAB] = InPpiControl;
    t[0xB5] = InRtcData;
    for (int port = 0xFC; port <= 0xFF; ++port) t[port] = InMapper;
    return t;
}();

}  // namespace

void OutPort(Machine& m, uint16_t port, uint8_t value) {
    const uint8_t low = port & 0xFF;
    OutTable[low](m, low, value);
}

uint8_t InPort(Machine& m, uint16_t port) {
    const uint8_t low = port & 0xFF;
    return InTable[low](m, low);
}

namespace {

void PlainVramWrite(void* m, uint8_t value) {
    VdpWriteVram(static_cast<Machine*>(m)->vdp, value);
}

// Port 98h with the VRAM watch told of each byte it writes.
void WatchedVramWrite(void* m, uint8_t value) {
    Vdp& v = static_cast<Machine*>(m)->vdp;
    const bool lands = v.ControlFirst && v.AccessPage;
    const uint32_t address = lands ? uint32_t(v.AccessPage - v.Vram) + v.WriteAddr : 0;
    VdpWriteVram(v, value);
    if (lands && v.vramWatch) v.vramWatch->Written(v.vramWatch->context, address, value);
}

}  // namespace

void SetVramWatch(Machine& m, const VramWatch* watch) {
    m.vdp.vramWatch = watch;
    m.cpu.bus.DirectOut[0] = watch ? WatchedVramWrite : PlainVramWrite;
}

void ConnectDirectPorts(Z80Bus& bus) {
    static_assert(Z80Bus::MaxDirectPorts >= 2);
    bus.DirectPortBase = 0x98;
    bus.DirectPortCount = 2;
    bus.DirectOut[0] = PlainVramWrite;
    bus.DirectOut[1] = [](void* m, uint8_t value) { OutVdpControl(*static_cast<Machine*>(m), 0x99, value); };
    bus.DirectIn[0] = [](void* m) { return InVdpData(*static_cast<Machine*>(m), 0x98); };
    bus.DirectIn[1] = [](void* m) { return InVdpStatus(*static_cast<Machine*>(m), 0x99); };
}

void ResetPsgRegisters(Machine& m) {
    for (uint8_t& r : m.io.PsgRegisters) r = 0;
    m.io.PsgRegisters[7] = 0xFD;
    m.io.PsgRegisters[14] = 0xFF;
}

void InitIoState(Machine& m) {
    IoState& io = m.io;
    for (volatile uint8_t& row : io.KeyMatrix) row = 0xFF;
    io.JoyState[0] = io.JoyState[1] = 0xBF;
    ResetPsgRegisters(m);
    io.PsgLatch = io.FmLatch = io.RtcLatch = 0;
    io.PpiPortC = io.PpiControl = io.SerialMode = 0;
    m.clock.RtcMode = 0;
}

bool StreamIsTerminal(FILE* stream) {
    return stream && isatty(fileno(stream));
}
