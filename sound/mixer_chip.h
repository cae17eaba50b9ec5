// SPDX-License-Identifier: GPL-3.0-or-later
// The Sound Blaster's DSP detection and its mixer chip as the back-ends
// program them: the Sound Blaster mixer for its own output, the AWE32 for the
// master volume and the wavetable synthesiser's (FM) line.
#pragma once
#include <cstdint>

struct Machine;

struct MixerChip {
    bool present = false;       // a Sound Blaster Pro or 16
    bool sixteenBit = false;    // a Sound Blaster 16
    uint8_t saved[6] = {};      // the registers found at start
};

// Volumes of the mixer chip: two registers (left, right) on a Sound Blaster
// 16, one register of two nibbles on a Pro.
enum class MixerLine { Master, Voice, Fm };

// Resets the DSP at 'port' and reads its version: 2.00 at least is a card;
// 3.00 brings the mixer chip, 4.00 16-bit output.
bool DetectSoundBlaster(Machine& m, uint16_t port, MixerChip& chip);
void SetMixerVolume(Machine& m, const MixerChip& chip, MixerLine line, uint8_t left, uint8_t right);
// The master volume from MasterVolume.
void SetMixerMaster(Machine& m, const MixerChip& chip);
// The volumes the back-end changes are saved at start and restored at exit.
void SaveMixer(Machine& m, MixerChip& chip);
void RestoreMixer(Machine& m, const MixerChip& chip);
