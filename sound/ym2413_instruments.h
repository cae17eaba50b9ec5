// SPDX-License-Identifier: GPL-3.0-or-later
// The YM2413's built-in instruments, each as the eight bytes of the user
// instrument's registers 00h-07h:
//   00h/01h modulator/carrier: AM, vibrato, EG type (1: sustained), key scale
//           rate, multiple (4 bits)
//   02h     modulator key scale level (2 bits), total level (6 bits)
//   03h     carrier key scale level (2 bits), -, carrier half sine,
//           modulator half sine, feedback (3 bits)
//   04h/05h modulator/carrier attack rate, decay rate
//   06h/07h modulator/carrier sustain level, release rate
#pragma once
#include <cstdint>

using Ym2413Patch = uint8_t[8];

// Instruments 1-15 as read off the photograph of the chip's die (the
// instrument ROM published by siliconpr0n.org and quoted in the NESdev
// forum thread "VRC7/YM2413/OPLL Custom Patches", 2020). Entry 0 stands for
// the user instrument, whose bytes are the registers themselves.
constexpr Ym2413Patch Ym2413Instruments[16] = {
    {},
    {0x71, 0x61, 0x1E, 0x17, 0xD0, 0x78, 0x00, 0x17},   // violin
    {0x13, 0x41, 0x1A, 0x0D, 0xD8, 0xF7, 0x23, 0x13},   // guitar
    {0x13, 0x01, 0x99, 0x00, 0xF2, 0xC4, 0x11, 0x23},   // piano
    {0x31, 0x61, 0x0E, 0x07, 0xA8, 0x64, 0x70, 0x27},   // flute
    {0x32, 0x21, 0x1E, 0x06, 0xE0, 0x76, 0x00, 0x28},   // clarinet
    {0x31, 0x22, 0x16, 0x05, 0xE0, 0x71, 0x00, 0x18},   // oboe
    {0x21, 0x61, 0x1D, 0x07, 0x82, 0x81, 0x10, 0x07},   // trumpet
    {0x23, 0x21, 0x2D, 0x14, 0xA2, 0x72, 0x00, 0x07},   // organ
    {0x61, 0x61, 0x1B, 0x06, 0x64, 0x65, 0x10, 0x17},   // horn
    {0x41, 0x61, 0x0B, 0x18, 0x85, 0xF7, 0x71, 0x07},   // synthesizer
    {0x13, 0x01, 0x83, 0x11, 0xFA, 0xE4, 0x10, 0x04},   // harpsichord
    {0x17, 0xC1, 0x24, 0x07, 0xF8, 0xF8, 0x22, 0x12},   // vibraphone
    {0x61, 0x50, 0x0C, 0x05, 0xC2, 0xF5, 0x20, 0x42},   // synthesizer bass
    {0x01, 0x01, 0x55, 0x03, 0xC9, 0x95, 0x03, 0x02},   // acoustic bass
    {0x61, 0x41, 0x89, 0x03, 0xF1, 0xE4, 0x40, 0x13},   // electric guitar
};

// The rhythm sounds of channels 6-8, for which no read-out of the ROM is
// published: the OPL rhythm patches of the FM-PAC's OPL route brought into
// this layout (its OPL total levels are not used: the rhythm sounds take
// their levels from the volume registers). Channel 7's modulator is the
// high-hat and its carrier the snare drum; channel 8's modulator is the
// tom-tom and its carrier the top cymbal.
//
// Two changes, both for the sake of a sound that is heard at the rhythm
// frequencies the YM2413 manual recommends (channel 8 at F-number 1C0h,
// block 0: 42.5 Hz). The OPL route's tom-tom is a copy of its bass drum,
// multiple 1/2 and a 50 ms envelope, so 21 Hz for a few periods; here it
// takes the carrier envelope of that patch and multiple 4 (170 Hz), the one
// value no document gives. And the cymbal keeps the full sine: the half sine
// of the OPL patch would make its square wave one-sided, a step in the DC
// level at every stroke.
constexpr Ym2413Patch Ym2413RhythmPatches[3] = {
    {0x00, 0x00, 0x0B, 0x00, 0xA8, 0xD6, 0x4C, 0x4F},   // channel 6: bass drum
    {0x01, 0x01, 0x03, 0x00, 0xDA, 0xFF, 0x18, 0x08},   // channel 7: high-hat, snare drum
    {0x04, 0x97, 0x00, 0x40, 0xD6, 0x67, 0x4F, 0x96},   // channel 8: tom-tom, top cymbal
};
