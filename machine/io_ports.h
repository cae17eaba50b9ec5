// SPDX-License-Identifier: GPL-3.0-or-later
// The I/O port map: PPI, keyboard matrix, PSG latch, printer and serial streams.
//
// Only the low byte of the port number is decoded. Every port not listed in the
// two dispatch tables is ignored on output and reads FFh.
#pragma once
#include <cstdint>
#include <cstdio>

struct Machine;
struct VramWatch;
struct Z80Bus;

struct IoState {
    // One byte per keyboard row, a 0 bit for a pressed key. Written by the
    // keyboard handler between any two instructions: every access re-reads it.
    volatile uint8_t KeyMatrix[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // One byte per joystick port, active low: up, down, left, right, A, B.
    uint8_t JoyState[2] = {0xBF, 0xBF};
    uint8_t PpiPortC = 0;     // bits 0-3: keyboard row, bit 7: key click
    uint8_t PpiControl = 0;
    uint8_t PsgLatch = 0;
    uint8_t PsgRegisters[16] = {};
    uint8_t FmLatch = 0;
    uint8_t RtcLatch = 0;
    uint8_t SerialMode = 0;   // bits 2-3: character length 5..8 bits
    // Opened by the machine start; null means the output is dropped.
    FILE* PrinterStream = nullptr;
    FILE* SerialOutStream = nullptr;
    FILE* SerialInStream = nullptr;
    // The stream is a terminal: control bytes are shown escaped, so that a
    // program cannot drive the user's terminal.
    bool PrinterToTerminal = false;
    bool SerialToTerminal = false;
};

// Whether an output stream is a terminal.
bool StreamIsTerminal(FILE* stream);

void OutPort(Machine& m, uint16_t port, uint8_t value);
uint8_t InPort(Machine& m, uint16_t port);
// The VDP's data and control ports (98h, 99h) as the processor's direct
// ports: the same handlers as the port map's, without its dispatch.
void ConnectDirectPorts(Z80Bus& bus);
// A debugger's watch on VRAM writes (null: none), on the VDP's commands and
// on port 98h, whose direct entry tells it of each byte only while it is set.
void SetVramWatch(Machine& m, const VramWatch* watch);

// Power-on state of the ports: no key pressed, joysticks at rest, the PSG
// registers as after reset, the latches and the clock's mode register 0.
void InitIoState(Machine& m);
// The PSG registers after reset (all 0 but register 7 = FDh and 14 = FFh),
// stored only; a hard reset uses this too.
void ResetPsgRegisters(Machine& m);
