// SPDX-License-Identifier: GPL-3.0-or-later
// The FM-PAC's YM2413 played on a General MIDI synthesiser through the
// MPU-401 in UART mode: channel c becomes MIDI channel c, each instrument a
// General MIDI program, each frequency a note and a pitch bend, the rhythm
// section notes on the percussion channel 9. Nothing is sent that would
// repeat the last value sent on a channel.
#pragma once
#include <cstdint>

struct Machine;

struct FmMidiChannel {
    uint16_t index = 0;       // block << 9 | F-number
    bool key = false;
    uint8_t note = 0;         // sounding; 0: none
    uint16_t bend = 0;
    uint8_t volume = 0;
    uint8_t program = 0;
};

struct FmMidiState {
    bool started = false;
    uint16_t port = 0;
    int shadow[64] = {};
    bool rhythm = false;
    uint8_t drums = 0x80;     // the last rhythm key bits; 80h: unknown
    FmMidiChannel channels[9];
};

struct NoteBend {
    uint8_t note;
    uint16_t bend;            // centred on 8192, for a range of +-24 semitones
};

// The note table's entry for block << 9 | F-number (12 bits).
NoteBend FmNoteFor(int index);

// Resets the interface into UART mode and the channels to the user
// instrument's program; false: no interface answers.
bool FmMidiStart(Machine& m);
void FmMidiWrite(Machine& m, uint8_t reg, uint8_t value);
// All notes off on the 16 channels, then the interface is reset.
void FmMidiStop(Machine& m);
// Pause: all notes off, and the channels forget what sounds, so that the
// next frequency or key write after the pause starts its note again.
void FmMidiSilence(Machine& m);
