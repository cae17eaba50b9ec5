// SPDX-License-Identifier: GPL-3.0-or-later
// The Sound Blaster back-end: the PSG and the SCC rendered in software by a
// 32-voice wavetable mixer into the card's stream. Each PSG tone plays one of
// five square-wave recordings an octave apart (its band), chosen so that the
// playback rate stays near the recording's; the noise plays the noise
// recording; the SCC channels play their 32-sample waveforms.
#pragma once
#include <cstdint>

#include "sound/audio_stream.h"
#include "sound/chip_model.h"
#include "sound/mixer_chip.h"
#include "sound/sound_driver.h"
#include "sound/wavetable_mixer.h"

constexpr int SccChannels = 5;
constexpr int SccWaveLength = 32;
constexpr int Bands = 5;
constexpr int32_t HighestFrequency = 2200000;   // 22000 Hz in hundredths

struct BlasterChannel {
    int32_t f100 = 0;          // frequency in hundredths of a hertz
    uint16_t period = 0;
    int voice = 0;             // the voice that plays it now
    uint8_t volume = 0;        // from the level tables, before mute and halving
    bool enabled = true;
    bool outOfRange = false;
};

// The -soundquality table.
struct SoundQuality {
    int rate;              // requested from the card
    int blocksPerSecond;
    bool interpolate;
};

struct SoundBlasterBackend {
    bool initialised = false;
    bool sccOn = false;
    int FmRoute = 0;
    OutputState output;
    uint16_t port = 0;
    MixerChip mixer;
    int outputRate = 0;
    int blockLength = 0;
    int blocksPerSecond = 0;
    bool interpolate = false;
    ChipModel model;
    WaveVoice voices[WaveVoices];
    BlasterChannel channels[LogicalChannels];
    int16_t sccWaves[SccChannels][2 * SccWaveLength] = {};   // the wave, then again
    int32_t mix[MaxBlockLength] = {};
};

extern const SoundDriver SoundBlasterDriver;
extern const ChannelHooks BlasterHooks;

// The row of -soundquality; any value but 1 to 5 selects row 3 and is set to 3.
SoundQuality QualityFor(int& soundquality);
// The tone band of a frequency in hundredths of a hertz: 0 (110 Hz sample) to 4.
int BandFor(int32_t f100);
// Applies channel c's frequency and volume again (only while SoundOn).
void ApplyBlasterChannel(Machine& m, int c);
// The voice volume of a level word: fixed volume 0..15 or envelope level 0..30.
uint8_t BlasterVolume(int level);
