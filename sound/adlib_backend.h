// SPDX-License-Identifier: GPL-3.0-or-later
// The Adlib back-end: each logical channel is one two-operator voice of the
// OPL2/OPL3 at 388h playing a fixed patch: a square-like tone for the PSG
// tones, a noisy tone for the noise, a string-like tone for the SCC (on an
// OPL3 only, in its second bank). Periods become block and F-number, levels
// total levels, and a level of 0 keys the voice off.
#pragma once
#include <cstdint>

#include "sound/chip_model.h"
#include "sound/sound_driver.h"

constexpr int OplVoices = 18;

struct AdlibVoice {
    bool enabled = true;
    bool silent = false;       // a fixed volume of 0 keeps it off
    bool keyed = false;
    uint8_t b0 = 0;            // block and F-number high bits, without the key
    uint16_t period = 0;
    const uint8_t* patch = nullptr;
};

struct AdlibBackend {
    bool initialised = false;
    bool opl3 = true;          // try the OPL3 first
    bool sccOn = false;
    int FmRoute = 0;
    OutputState output;
    ChipModel model;
    AdlibVoice voices[OplVoices];
};

// Block and F-number of a 12-bit period: (0, 0) where no block reaches.
struct BlockFnumber {
    uint8_t block;
    uint16_t fnumber;
};
BlockFnumber AdlibPitch(uint16_t period);

extern const SoundDriver AdlibDriver;
