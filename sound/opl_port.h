// SPDX-License-Identifier: GPL-3.0-or-later
// The OPL2/OPL3 at 388h as the sound side reaches it: one register write
// with the status reads the chip needs between accesses, the timer test that
// finds the chip, and the chip's sound joining the stream.
#pragma once
#include <cstdint>

struct Machine;
struct OplChip;

constexpr uint16_t OplRhythmRegister = 0xBD, OplNoteSelect = 0x08, Opl3Mode = 0x105,
                   OplFourOperator = 0x104;
// Patch bytes 0-9 go to these operator registers, modulator and carrier
// alternating; byte 10 to the channel's C0h register.
constexpr uint8_t PatchRegisters[10] = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3};
constexpr uint8_t OplBothOutputs = 0x30;

// The host's chip, or null when the host has none.
OplChip* OplOf(Machine& m);
uint8_t OplStatus(OplChip& chip);
// One write as the chip takes it: an OPL3 needs a status read after the
// index and two after the data; an OPL2 needs 6 and 35, and has no bank 1.
void OplSend(Machine& m, bool opl3, uint16_t reg, uint8_t value);
// The timer test; the accesses are timed for an OPL3 or an OPL2.
bool OplDetect(Machine& m, bool opl3);
// Whether a chip that passed the timer test is an OPL2 (status bits 1-2 set).
bool OplIsOpl2(Machine& m);
// Starts the chip's synthesis at the stream's rate and adds it to the stream.
void AddOplSound(Machine& m);
