// SPDX-License-Identifier: GPL-3.0-or-later
// The Sound Blaster AWE32 back-end: the recorded waveforms and the SCC's waves
// live in the EMU8000's sound memory; each PSG tone is bound to five looping
// voices an octave apart (the band heard is the one nearest the recording's
// rate), each noise and SCC channel to one voice. Pitches are logarithmic,
// volumes are the voices' sustain levels, -stereo pans the voices by pitch,
// and -reverb and -chorus set every voice's effect sends. The master volume,
// pause and mute go through the Sound Blaster's mixer chip.
#pragma once
#include <cstdint>

#include "sound/chip_model.h"
#include "sound/mixer_chip.h"
#include "sound/sound_driver.h"

struct Machine;

constexpr int AweVoices = 25;

struct AweChannel {
    uint16_t period = 0;
    uint16_t pitch = 0;
    int voice = 0;
    int attenuation = 255;
    bool enabled = true;
    bool outOfRange = false;
    int lastPitch = -1;
};

struct Awe32Backend {
    bool initialised = false;
    bool sccOn = false;
    int FmRoute = 0;
    uint16_t port = 0;
    uint8_t chorus = 0, reverb = 0;   // effect sends, 0..255
    MixerChip mixer;             // present: the volume keys act
    OutputState output;
    ChipModel model;
    AweChannel channels[LogicalChannels];
    int lastAttenuation[AweVoices] = {};
    uint32_t loopStart[AweVoices] = {};
};

// The EMU8000's base port: BLASTER E when BLASTER names a Sound Blaster (A)
// of type 6 or above; an explicit -sound 5 without E finds it at 620h.
uint16_t Emu8000Port(const Machine& m);
// round(4096 x log2(3579545 / (32 p)) - 5851); FFFFh for p = 0.
uint16_t AwePitch(uint16_t period);
// The extra attenuation of high notes, by period (0..4096).
int AwePitchAttenuation(int index);
// The pan byte of a pitch value with -stereo s (0..100): 80h in the middle.
uint8_t AwePan(int pitch, int stereo);

extern const SoundDriver Awe32Driver;
