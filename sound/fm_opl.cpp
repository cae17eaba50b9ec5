// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/fm_opl.h"

#include <algorithm>

#include "machine/machine.h"
#include "platform/platform.h"
#include "sound/opl_port.h"

namespace {

using Patch = uint8_t[PatchBytes];

// The operator of each index: channels 0-8, or in rhythm mode the bass drum
// (6, both operators), snare (7), tom (8), cymbal (9) and high-hat (10).
constexpr uint8_t MelodicOperators[OplIndexes] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12, 0, 0};
constexpr uint8_t RhythmOperators[OplIndexes] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x14, 0x12, 0x15, 0x11};

// The YM2413's ROM instruments 1-15 as OPL patches (entry 0, the user
// instrument, is built from its registers).
constexpr Patch Instruments[16] = {
    {},
    {0x70, 0x20, 0x1C, 0x00, 0x51, 0xB4, 0x03, 0x67, 0x02, 0x02, 0x0E},   // violin
    {0x21, 0x06, 0x40, 0x80, 0xF1, 0xF4, 0x31, 0x44, 0x00, 0x00, 0x00},   // guitar
    {0x01, 0x11, 0x4F, 0x00, 0xF1, 0xD2, 0x53, 0x74, 0x00, 0x00, 0x06},   // piano
    {0x21, 0xA1, 0x83, 0x40, 0x74, 0xA5, 0x17, 0x17, 0x00, 0x01, 0x07},   // flute
    {0x32, 0x61, 0x9A, 0x02, 0x51, 0xB2, 0x1B, 0x3B, 0x00, 0x00, 0x0C},   // clarinet
    {0x21, 0x24, 0x96, 0x00, 0xF0, 0xC0, 0x09, 0x0A, 0x00, 0x01, 0x0A},   // oboe
    {0x31, 0x62, 0x1C, 0x80, 0x41, 0xC2, 0x0B, 0x3B, 0x00, 0x00, 0x0E},   // trumpet
    {0x01, 0x33, 0x4F, 0x08, 0xF0, 0x90, 0xFF, 0x0F, 0x00, 0x00, 0x06},   // organ
    {0x00, 0x21, 0x1D, 0x00, 0x52, 0xA3, 0x65, 0x76, 0x00, 0x00, 0x0E},   // horn
    {0x31, 0x62, 0x1C, 0x02, 0x75, 0x54, 0x03, 0x44, 0x01, 0x01, 0x0E},   // synthesizer
    {0x31, 0x32, 0x8E, 0x80, 0xF1, 0xF3, 0xF9, 0xF9, 0x00, 0x00, 0x0A},   // harpsichord
    {0x93, 0x91, 0x97, 0x80, 0xAA, 0xAC, 0x12, 0x21, 0x02, 0x00, 0x0E},   // vibraphone
    {0x11, 0x31, 0x05, 0x00, 0xF9, 0xF1, 0x25, 0x34, 0x00, 0x00, 0x0A},   // synthesizer bass
    {0x50, 0x00, 0x00, 0x00, 0xFB, 0xF3, 0x71, 0xB9, 0x00, 0x00, 0x00},   // acoustic bass
    {0x00, 0x01, 0x23, 0x00, 0xC1, 0xF3, 0xEE, 0xDE, 0x00, 0x00, 0x0A},   // electric guitar
};

// Indexes 6-10 in rhythm mode: bass drum, snare, tom, cymbal, high-hat. The
// drums are percussive: once an operator has decayed to its sustain level it
// goes on at its release rate, which here continues the decay down to silence
// (as the YM2413's drums die away) rather than cutting it off; the cymbal
// strikes at once.
constexpr Patch RhythmPatches[5] = {
    {0x00, 0x00, 0x0B, 0x00, 0xA8, 0xD6, 0x48, 0x48, 0x00, 0x00, 0x00},
    {0x01, 0x1E, 0x00, 0x7F, 0xFF, 0xE5, 0x08, 0xF0, 0x00, 0x02, 0x00},
    {0x00, 0x00, 0x0B, 0x00, 0xA8, 0xD6, 0x48, 0x48, 0x00, 0x00, 0x00},
    {0x97, 0x01, 0x41, 0x00, 0xF7, 0xFF, 0x98, 0x06, 0x01, 0x00, 0x00},
    {0x01, 0x52, 0x03, 0x5D, 0xDA, 0x02, 0x18, 0x01, 0x00, 0x00, 0x00},
};
constexpr int FirstRhythmIndex = 6;

constexpr uint16_t NoteSelect = OplNoteSelect, RhythmRegister = OplRhythmRegister,
                   FourOperator = OplFourOperator;
constexpr uint8_t BothOutputs = OplBothOutputs, MaxLevel = 63, Silent = 0x3F;

FmOplState& State(Machine& m) {
    return m.sound.fmOpl;
}

void SendRegister(Machine& m, uint16_t reg, uint8_t value) {
    OplSend(m, State(m).opl3, reg, value);
}

// Repeated values are not sent again once the cache is active; the cache
// always learns the value, even when an OPL2 drops a bank-1 write.
void WriteOpl(Machine& m, uint16_t reg, uint8_t value) {
    FmOplState& s = State(m);
    reg &= 0x1FF;
    if (s.cacheActive && s.cache[reg] == value) return;
    SendRegister(m, reg, value);
    s.cache[reg] = value;
}

bool Detect(Machine& m) {
    return OplDetect(m, State(m).opl3);
}

uint8_t OperatorOf(const FmOplState& s, int index) {
    return (s.rhythm ? RhythmOperators : MelodicOperators)[index];
}

uint8_t WithLevel(uint8_t cached, int base, int attenuation) {
    return uint8_t((cached & 0xC0) | std::min(base + attenuation, int(MaxLevel)));
}

// v: the YM2413's volume nibble, 0 loudest, 15 silent; 3 dB a step, as on
// the YM2413 (four of the OPL's 0.75 dB steps).
void SetVolume(Machine& m, int index, int v) {
    FmOplState& s = State(m);
    const int attenuation = v == 15 ? MaxLevel : 4 * v;
    const uint16_t modulator = uint16_t(0x40 + OperatorOf(s, index));
    const uint16_t carrier = uint16_t(modulator + 3);
    const bool single = s.rhythm && index > FirstRhythmIndex;
    if (single || (s.cache[0xC0 + index] & 1))
        WriteOpl(m, modulator, WithLevel(s.cache[modulator], s.baseModulator[index], attenuation));
    if (!single) WriteOpl(m, carrier, WithLevel(s.cache[carrier], s.baseCarrier[index], attenuation));
}

// The rhythm operators 7-10 are single operators: only the first half of
// the patch applies to them.
void LoadPatch(Machine& m, const Patch& patch, int index) {
    FmOplState& s = State(m);
    const uint8_t op = OperatorOf(s, index);
    const bool single = s.rhythm && index > FirstRhythmIndex;
    for (int b = 0; b < 10; b += 2) WriteOpl(m, uint16_t(PatchRegisters[b] + op), patch[b]);
    if (!single)
        for (int b = 1; b < 10; b += 2) WriteOpl(m, uint16_t(PatchRegisters[b] + op), patch[b]);
    WriteOpl(m, uint16_t(0xC0 + index), uint8_t(patch[10] | (s.opl3 ? BothOutputs : 0)));
    s.baseModulator[index] = patch[2] & 0x3F;
    s.baseCarrier[index] = patch[3] & 0x3F;
}

// The user instrument as the YM2413's registers 00h-07h hold it now; the
// half-sine waveform bits are dropped, the feedback moves to bits 1-3.
void UserPatch(const FmOplState& s, Patch& patch) {
    const uint8_t* r = s.shadow;
    const uint8_t bytes[PatchBytes] = {r[0], r[1], r[2], uint8_t(r[3] & 0xC0), r[4], r[5], r[6], r[7],
                                       0,    0,    uint8_t((r[3] & 0x07) * 2)};
    std::copy(bytes, bytes + PatchBytes, patch);
}

void LoadInstrument(Machine& m, int channel, int instrument, bool forced) {
    FmOplState& s = State(m);
    if (instrument == s.instrument[channel] && !forced) return;
    s.instrument[channel] = instrument;
    Patch patch;
    if (instrument == 0) UserPatch(s, patch);
    else std::copy(Instruments[instrument], Instruments[instrument] + PatchBytes, patch);
    LoadPatch(m, patch, channel);
    SetVolume(m, channel, s.shadow[0x30 + channel] & 0x0F);
}

void SetRhythmMode(Machine& m, bool on) {
    FmOplState& s = State(m);
    if (on == s.rhythm) return;
    s.rhythm = on;
    if (on) {
        for (int i = 0; i < 5; i++) LoadPatch(m, RhythmPatches[i], FirstRhythmIndex + i);
        return;
    }
    for (int c = FirstRhythmIndex; c < FmChannels; c++) LoadInstrument(m, c, s.shadow[0x30 + c] >> 4, true);
}

// The YM2413 and OPL rhythm bits share their layout: bit 5 rhythm on, bits
// 4-0 bass drum, snare, tom, cymbal, high-hat. The bass drum's key bit also
// keys channel 6.
void WriteRhythm(Machine& m, uint8_t value) {
    FmOplState& s = State(m);
    WriteOpl(m, RhythmRegister, uint8_t((s.cache[RhythmRegister] & 0xC0) | (value & 0x3F)));
    SetRhythmMode(m, value & 0x20);
    if (s.rhythm) WriteOpl(m, 0xB6, uint8_t((s.cache[0xB6] & 0xDF) | ((value & 0x10) << 1)));
}

// The OPL's F-number is twice the YM2413's.
void WriteFrequencyLow(Machine& m, int c, uint8_t value) {
    FmOplState& s = State(m);
    if (s.rhythm && c == 7) return;
    WriteOpl(m, uint16_t(0xA0 + c), uint8_t(value << 1));
    WriteOpl(m, uint16_t(0xB0 + c), uint8_t((s.cache[0xB0 + c] & 0xFE) | (value >> 7)));
}

// Key to bit 5, block to bits 2-4, F-number bit 8 to bit 1; the sustain bit
// is dropped. The rhythm channels 6 and 8 are keyed by the rhythm register.
void WriteKeyBlock(Machine& m, int c, uint8_t value) {
    FmOplState& s = State(m);
    const uint16_t reg = uint16_t(0xB0 + c);
    if (!s.rhythm || c <= 5) WriteOpl(m, reg, uint8_t((s.cache[reg] & 0xC1) | ((value << 1) & 0x3E)));
    else if (c != 7) WriteOpl(m, reg, uint8_t((s.cache[reg] & 0xE1) | ((value << 1) & 0x1E)));
}

// In rhythm mode registers 37h and 38h carry two drum volumes each.
void WriteInstrumentVolume(Machine& m, int c, uint8_t value) {
    FmOplState& s = State(m);
    const int low = value & 0x0F, high = value >> 4;
    if (!s.rhythm || c <= 5) {
        LoadInstrument(m, c, high, false);
        SetVolume(m, c, low);
    } else if (c == 6) {
        SetVolume(m, 6, low);
    } else if (c == 7) {
        SetVolume(m, 7, low);
        SetVolume(m, 10, high);
    } else {
        SetVolume(m, 9, low);
        SetVolume(m, 8, high);
    }
}

}  // namespace

bool FmOplStart(Machine& m) {
    FmOplState& s = State(m);
    s = FmOplState{};
    if (!Detect(m)) return false;
    if (s.opl3) {
        if (OplIsOpl2(m)) {
            s.opl3 = false;
        } else {
            WriteOpl(m, Opl3Mode, 0x01);
            WriteOpl(m, FourOperator, 0x00);
        }
    }
    WriteOpl(m, RhythmRegister, 0x00);
    WriteOpl(m, NoteSelect, 0x00);
    s.started = true;
    for (int c = 0; c < FmChannels; c++) LoadPatch(m, Instruments[1], c);
    for (int reg = 0; reg < 0x40; reg++) FmOplWrite(m, uint8_t(reg), 0);
    s.cacheActive = true;
    return true;
}

void FmOplWrite(Machine& m, uint8_t reg, uint8_t value) {
    FmOplState& s = State(m);
    if (!s.started || reg > 0x3F) return;
    s.shadow[reg] = value;
    const int c = reg & 0x0F;
    const int group = reg & 0xF0;
    if (reg == 0x0E) WriteRhythm(m, value);
    if (group == 0x00 || c >= FmChannels) return;
    if (group == 0x10) WriteFrequencyLow(m, c, value);
    else if (group == 0x20) WriteKeyBlock(m, c, value);
    else WriteInstrumentVolume(m, c, value);
}

// Every operator of the nine channels goes to the lowest level before the
// keys go off, so that no patch with a slow release keeps sounding.
void FmOplStop(Machine& m) {
    FmOplState& s = State(m);
    if (!s.started) return;
    WriteOpl(m, RhythmRegister, 0x00);
    for (int c = 0; c < FmChannels; c++) {
        WriteOpl(m, uint16_t(0x40 + MelodicOperators[c]), Silent);
        WriteOpl(m, uint16_t(0x43 + MelodicOperators[c]), Silent);
        WriteOpl(m, uint16_t(0xB0 + c), 0x00);
    }
    s.opl3 = false;
    Detect(m);
    WriteOpl(m, RhythmRegister, 0x00);
    WriteOpl(m, NoteSelect, 0x00);
    s.started = false;
}
