// SPDX-License-Identifier: GPL-3.0-or-later
// The Konami SCC as the chip itself makes its sound. Five channels each step
// through a waveform of 32 signed bytes, one step every P + 1 cycles of the
// 3579545 Hz clock (a tone of 3579545 / 32 / (P + 1) Hz), at a linear 4-bit
// volume; channels 4 and 5 share the fourth waveform. A chip sample here is
// 8 clocks (447443.125 samples a second), the exact mean of the channels'
// output over those clocks.
//
// Registers, as the cartridge's 9800h-98FFh window presents them: 00h-7Fh
// the waveforms, 80h-89h the 12-bit periods, 8Ah-8Eh the volumes, 8Fh the
// channel enables, 90h-9Fh the same as 80h-8Fh, E0h-FFh the deformation
// register, whose bit 5 restarts a channel's waveform when its period is
// written.
#pragma once
#include <cstdint>

constexpr uint32_t SccSampleClock = 3579545;
constexpr uint32_t SccSampleDivider = 8;
constexpr int SccChannelCount = 5;

struct SccChip {
    int8_t waves[4][32] = {};
    uint16_t period[SccChannelCount] = {};   // P, 12 bits
    uint8_t volume[SccChannelCount] = {};    // 4 bits
    uint8_t enabled = 0;                     // bit per channel
    uint8_t deformation = 0;
    uint16_t count[SccChannelCount] = {};    // clocks spent on the current step
    uint8_t step[SccChannelCount] = {};      // 0..31
};

void SccReset(SccChip& scc);
void SccWrite(SccChip& scc, uint8_t reg, uint8_t value);
// The next n chip samples: the sum of the channels, each wave byte times
// its volume (a channel's full square wave at volume 15 is +-1905).
void SccGenerate(SccChip& scc, float* out, int n);
// The next n chip samples' worth of state, without making them.
void SccSkip(SccChip& scc, uint64_t n);
