// SPDX-License-Identifier: GPL-3.0-or-later
// The sound back-end of -sound 6, the default: the MSX's own chips
// synthesised by the chip engine. The PSG is a lane of the engine from the
// start, the SCC joins at its first write, and the FM-PAC's route plays its
// YM2413 itself (-fmpac 4, at the chip's own rate), or its OPL (at the OPL's
// own rate) or its General MIDI synthesiser (at the stream's), as lanes too,
// so that every register write sounds at its emulated moment. The keyboard
// click stays on the PC speaker, as in every back-end.
#pragma once
#include <cstdint>

#include "sound/sound_driver.h"

constexpr int ChipEngineSound = 6;
// The stream's rate: 44100 Hz, or 48000 when -soundrate says so.
constexpr int ChipEngineRates[2] = {44100, 48000};
constexpr int ChipEngineBlock = 256;

// The chips' levels in the mix, in 16-bit steps: one PSG channel's full
// swing at amplitude 15; the SCC per unit of wave byte times volume, so that
// a full square wave at volume 15 is 1.9 dB below the PSG's square; the
// YM2413's output and the OPL's mean output so that the FM-PAC flute at
// volume 0 is 6.8 dB below it; the MIDI synthesiser as it plays.
struct ChipLevels {
    float psg, scc, ym2413, opl, midi;
};
extern const ChipLevels EngineLevels;

struct ChipBackend {
    bool initialised = false;
    bool sccOn = false;
    int FmRoute = 0;
    OutputState output;
    int psgLane = -1, sccLane = -1, ym2413Lane = -1, oplLane = -1, midiLane = -1;
};

extern const SoundDriver ChipEngineDriver;

// The rate -soundrate asks for, made one of ChipEngineRates.
int ChipEngineRate(int soundrate);
