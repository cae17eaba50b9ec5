// SPDX-License-Identifier: GPL-3.0-or-later
// The PC speaker back-end: one square wave at a time. It plays the first
// channel of the -speakerchannels list that is enabled, audible and within
// the speaker's range, on channel 2 of the PC's interval timer.
#pragma once
#include <cstdint>

#include "sound/chip_model.h"
#include "sound/sound_driver.h"

struct SpeakerChannel {
    int frequency = 0;      // Hz as played: a noise channel plays a quarter of its rate
    bool tooHigh = false;
    int level = 0;          // 0..30; only zero or not matters
    bool enabled = true;
};

struct SpeakerBackend {
    bool initialised = false;
    bool sccOn = false;
    int FmRoute = 0;
    bool playing = false;
    uint16_t divisor = 0;   // what channel 2 counts now; 0: the gate is off
    OutputState output;
    ChipModel model;
    SpeakerChannel channels[LogicalChannels];
};

extern const SoundDriver PcSpeakerDriver;
