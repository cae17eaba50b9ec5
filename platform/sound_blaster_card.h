// SPDX-License-Identifier: GPL-3.0-or-later
// The Sound Blaster as a software device: the card that the BLASTER variable
// describes, with the DSP operations the sound back-end uses (reset, version,
// speaker, rate, looping output in blocks) and the mixer chip's registers.
// The blocks it plays are mixed by the sound side as emulated time advances;
// the mixer chip's master and voice volumes give the gain they play with.
#pragma once
#include <cstdint>

struct SoundBlasterCard {
    uint16_t base = 0;          // the card's port; 0: no card
    uint16_t version = 0;       // DSP version, major x 256 + minor
    bool dspReady = false;      // reset, answering AAh
    bool speakerOn = false;
    bool running = false;       // looping block output
    bool sixteenBit = false;
    bool highSpeed = false;
    int rate = 0;               // samples per second as played
    int blockLength = 0;        // samples per block
    uint8_t mixer[256] = {};
};

// Puts a card of BLASTER type 'type' at port 'base' (0: no card).
void InstallSoundBlaster(SoundBlasterCard& card, uint16_t base, int type);

// DSP reset at 'base': true when a DSP there answers AAh.
bool SbResetDsp(SoundBlasterCard& card, uint16_t base);
// DSP command E1h: major x 256 + minor, or -1 when no DSP answers.
int SbDspVersion(const SoundBlasterCard& card);
// Commands D1h and D3h.
void SbSpeaker(SoundBlasterCard& card, bool on);
// Command 41h (Sound Blaster 16): the output rate itself.
void SbSetRate(SoundBlasterCard& card, int rate);
// Command 40h: time constant 256 - 1000000 / rate.
void SbSetTimeConstant(SoundBlasterCard& card, uint8_t timeConstant);
// Looping output of blocks of n samples: 16-bit signed (B6h) or 8-bit
// unsigned (1Ch, or 90h in high-speed mode).
void SbStartOutput(SoundBlasterCard& card, int n, bool sixteenBit, bool highSpeed);
// Command D0h.
void SbHalt(SoundBlasterCard& card);

// The mixer chip exists from DSP version 3.00 (Sound Blaster Pro) on.
bool SbHasMixer(const SoundBlasterCard& card);
void SbMixerWrite(SoundBlasterCard& card, uint8_t reg, uint8_t value);
uint8_t SbMixerRead(const SoundBlasterCard& card, uint8_t reg);
// The gain of the digitised voice through the mixer chip (master x voice),
// 65536 = unity; unity on a card without a mixer.
int32_t SbVoiceGain(const SoundBlasterCard& card);
// The gain of the FM chip's output through the mixer chip (master x FM).
int32_t SbFmGain(const SoundBlasterCard& card);
// The chip on the card: types 1 to 3 carry an OPL2, the others an OPL3.
bool SbHasOpl3(int type);
