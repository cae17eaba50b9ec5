// SPDX-License-Identifier: GPL-3.0-or-later
// The MPU-401 at the BLASTER P port as a software device: the reset and UART
// mode commands on the status port, and in UART mode a MIDI byte stream on
// the data port, played by a FluidSynth General MIDI synthesiser into the
// blocks of the sound stream. The synthesiser starts at the first reset; its
// SoundFont loads on a thread of its own, and whatever it is told meanwhile
// waits in a bounded queue that the first rendered block plays first.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi_parser.h"

struct MidiSynth;

// Where Debian's fluid-soundfont-gm package puts its General MIDI SoundFont.
constexpr const char* DefaultSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

struct Mpu401 {
    uint16_t port = 0;           // data port; status and command at port + 1; 0: none
    std::string soundFont;
    bool uart = false;
    bool acknowledge = false;    // an FEh waits at the data port
    bool soundFontMissing = false;   // found at the first reset; the owner says so
    int rate = 0;                // samples per second rendered
    MidiParser parser;
    std::shared_ptr<MidiSynth> synth;
    // Every byte that reaches the MIDI line is appended here when set.
    std::vector<uint8_t>* trace = nullptr;
};

void InstallMpu401(Mpu401& mpu, uint16_t port, const char* soundFont);
void MpuPortWrite(Mpu401& mpu, uint16_t port, uint8_t value);
uint8_t MpuPortRead(Mpu401& mpu, uint16_t port);
// The rate the synthesiser renders at; set before its first reset.
void MpuSetRate(Mpu401& mpu, int rate);
// Adds n samples of the synthesiser, scale accumulator units per 16-bit
// step (Q16), to acc.
void MpuRender(Mpu401& mpu, int32_t* acc, int n, int64_t scale);
// n samples of the synthesiser, the mean of its two sides in 16-bit steps.
void MpuGenerate(Mpu401& mpu, float* out, int n);
// The voices sounding now (for checks that nothing is left playing).
int MpuActiveVoices(Mpu401& mpu);
