// SPDX-License-Identifier: GPL-3.0-or-later
// Our sound cartridges played through tavo-headless --wav, and the WAV file
// they leave.
#pragma once
#include <cmath>
#include <cstddef>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/wav_analysis.h"

struct Recording {
    ProgramResult run;
    WavFile wav;
    std::string bytes;   // the whole file
};

// Whether the build placed the C-BIOS ROMs beside the programs.
bool HaveCbios();
// The path of one of our assembled test cartridges.
std::string SoundRom(const char* name);
// Plays a cartridge for some frames at full master volume with the extra
// options, and reads the WAV. blaster: the BLASTER variable, or null for none.
Recording Record(const char* rom, int frames, const std::string& extra = "",
                 const char* blaster = nullptr);

// The stream's rate when no card sets one; a frame is 1/50 s.
constexpr double DefaultWavRate = 22222;
constexpr double DefaultFrameSamples = DefaultWavRate / 50;

// The sample that lies some frames after origin.
inline size_t FramesAfter(size_t origin, double frames, double rate = DefaultWavRate) {
    return origin + size_t(frames * rate / 50);
}

// The PSG cartridge's envelope part (shapes 0, 4 and 13 at envelope period
// 1200, 40 frames apart from frame 175 after origin) as levels: shape 0
// falls and ends silent, shape 4 rises and ends silent, shape 13 rises and
// holds its tone (3495.6 Hz). quiet: the level that counts as silence.
void ExpectEnvelopeShapes(const WavFile& wav, size_t origin, double rate, double quiet);

// A measured pitch within 2 % of the expected one.
inline bool NearPitch2(double hz, double expected) {
    return std::fabs(hz - expected) <= expected * 0.02;
}
