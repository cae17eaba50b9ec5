// SPDX-License-Identifier: GPL-3.0-or-later
// The PSG (AY-3-8910 or YM2149) as the chip itself makes its sound, one chip
// sample at a time. The MSX clocks it at 1789772.5 Hz and its tone counters
// step once every 8 clocks, so a chip sample here is 8 clocks: 223721.5625
// samples a second, at which a tone of period TP toggles every TP samples
// (111860.8 / TP Hz), the noise shifts its 17-bit register every 2 x NP
// samples and the envelope takes a step every EP samples on the YM2149 (32
// steps a ramp) or every 2 x EP on the AY-3-8910 (16 steps a ramp).
//
// Each channel's output is its amplitude while (tone or tone off) and (noise
// or noise off) holds: a channel with both off puts its amplitude on the
// output, which is how programs play samples through a volume register. The
// sum of the three channels (0 to 3) is unipolar, as at the chip's pins.
#pragma once
#include <cstdint>

constexpr uint32_t PsgSampleClock = 3579545;   // the MSX's 3.58 MHz...
constexpr uint32_t PsgSampleDivider = 16;      // ...divided to 8 PSG clocks

enum class PsgType : uint8_t { Ym2149, Ay8910 };

struct PsgChip {
    PsgType type = PsgType::Ym2149;
    uint8_t regs[14] = {};         // registers 0-13 as the chip keeps them
    uint16_t toneCount[3] = {};
    uint8_t toneOut[3] = {};       // 0 or 1
    uint8_t noisePhase = 0;        // the noise counts every other sample
    uint8_t noiseCount = 0;
    uint32_t noise = 1;            // the 17-bit shift register
    uint32_t envCount = 0;
    uint8_t envStep = 0;           // within the ramp
    bool envAttack = false;        // rising
    bool envHolding = false;       // the shape has ended and holds its level
};

// Power-on: every register 0, the envelope holding silence.
void PsgReset(PsgChip& psg, PsgType type);
// A register write (0-13; the others are the I/O ports).
void PsgWrite(PsgChip& psg, int reg, uint8_t value);
// The next n chip samples, each 0 to 3.
void PsgGenerate(PsgChip& psg, float* out, int n);
// The next n chip samples' worth of state, without making them.
void PsgSkip(PsgChip& psg, uint64_t n);

// The chip's logarithmic digital-to-analogue converter: 32 levels of 1.5 dB,
// level 0 silent, level 31 full (1.0). A fixed amplitude L takes level
// 2L + 1 (3 dB a step), and 0 for L = 0.
float PsgLevelAmplitude(int level);
float PsgFixedAmplitude(int amplitude);
