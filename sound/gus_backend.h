// SPDX-License-Identifier: GPL-3.0-or-later
// The Gravis Ultrasound back-end: the recorded waveforms and the SCC's waves
// live in the card's memory, each logical channel is bound to looping card
// voices (a tone to one of four recordings an octave apart), and only the
// frequencies, volumes and SCC samples change while the emulation runs.
#pragma once
#include <cstdint>

#include "sound/chip_model.h"
#include "sound/sound_driver.h"

struct Machine;

constexpr int GusActiveVoices = 20;

struct GusChannel {
    uint16_t period = 0;
    int32_t f100 = 0;
    int voice = 0;
    int level = 0;             // 12-bit logarithmic, 4095 loudest
    bool enabled = true;
    bool outOfRange = false;
};

struct GusBackend {
    bool initialised = false;
    bool sccOn = false;
    int FmRoute = 0;
    uint16_t port = 0;
    int outputRate = 0;
    OutputState output;
    ChipModel model;
    GusChannel channels[LogicalChannels];
};

// The base port of ULTRASND ("%x,%d,%d,%d,%d"); 0 when it names none.
uint16_t UltrasndPort(const char* text);
// The variable, or the card every -sound 4 finds without one.
const char* UltrasndSetting(const Machine& m);
// The pitch attenuation of a 12-bit period: 384 for the shortest periods,
// falling to 0 at 4095.
int GusPitchAttenuation(uint16_t period);
// The card address each recording of the sample bank is uploaded to.
uint32_t GusSampleAddress(int sample);

extern const SoundDriver GusDriver;
