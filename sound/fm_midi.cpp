// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/fm_midi.h"

#include <cmath>

#include "machine/machine.h"
#include "platform/platform.h"

namespace {

// YM2413 instrument (0 the user instrument) -> General MIDI program.
constexpr uint8_t Programs[16] = {90, 40, 27, 1, 73, 71, 68, 56, 20, 58, 50, 6, 11, 38, 34, 33};
// Rhythm key bits 0-4 (high-hat, cymbal, tom, snare, bass drum) -> drum keys.
constexpr uint8_t DrumKeys[5] = {42, 49, 47, 40, 36};

// The MPU-401 data port when the machine's sound blaster names no MIDI port; the status and
// command port is always the next one up.
constexpr uint16_t DefaultMidiPort = 0x330;
// Wait gives up after this many status reads and reports false.
constexpr int WaitPolls = 32767;
// Status bits that Wait polls until they read as zero.
constexpr uint8_t DataReady = 0x40, AckWaiting = 0x80;
constexpr uint8_t ResetCommand = 0xFF, UartCommand = 0x3F;
// Message stops before any data byte above 7Fh, so a d1 of Absent sends the status alone and a d2
// of Absent sends two bytes.
constexpr uint8_t Absent = 0xFF;   // a data byte of FFh is not sent
constexpr uint8_t UserProgram = 90, Velocity = 100, NoteOn = 0x90, Control = 0xB0,
                  ProgramChange = 0xC0, PitchBend = 0xE0, Percussion = 0x99;
constexpr uint8_t VolumeControl = 0x07, AllNotesOff = 0x7B;
// In rhythm mode channels 6-8 belong to the drums.
constexpr int MelodicChannels = 9, MidiChannels = 16, FirstRhythmChannel = 6;
// Twelve index bits: a 3-bit block above a 9-bit F-number.
constexpr int NoteTableSize = 4096;

struct NoteTable {
    NoteBend entries[NoteTableSize];
};

// f = F-number x 2^block x 50000 / 2^19 Hz; the nearest note (halves up),
// and what is left as a bend of 8192 / 24 per semitone.
NoteTable BuildNoteTable() {
    // Example: index 2336 (block 4, F-number 288) gives f = 439.45 Hz and n = 68.978, so note 69
    // and bend floor(8192 - 7.35) = 8184.
    NoteTable t;
    for (int index = 0; index < NoteTableSize; index++) {
        const int fnumber = index & 0x1FF, block = index >> 9;
        // F-number 0, and frequencies below MIDI note 0, keep note 0 with a centred bend.
        t.entries[index] = {0, 8192};
        if (fnumber == 0) continue;
        const double f = fnumber * double(1 << block) * 50000.0 / 524288.0;
        const double n = 69 + 12 * std::log2(f / 440);
        if (n < 0) continue;
        const double note = std::floor(n + 0.5);
        t.entries[index] = {uint8_t(note), uint16_t(std::floor(8192 + (n - note) * 8192 / 24))};
    }
    return t;
}

FmMidiState& State(Machine& m) {
    return m.sound.fmMidi;
}

// Null when there is no platform or no sound devices; every sender then sends nothing.
Mpu401* Interface(Machine& m) {
    return m.platform && m.platform->soundDevices ? &m.platform->soundDevices->mpu : nullptr;
}

// Polls the status port until the masked bits clear.
bool Wait(Mpu401& mpu, uint16_t port, uint8_t mask) {
    for (int i = 0; i < WaitPolls; i++)
        if ((MpuPortRead(mpu, uint16_t(port + 1)) & mask) == 0) return true;
    return false;
}

// Writes the byte, reads the data port once, then waits for DataReady to clear; a wait that times
// out is ignored.
void SendByte(Machine& m, uint8_t value) {
    Mpu401* mpu = Interface(m);
    const uint16_t port = State(m).port;
    if (!mpu) return;
    MpuPortWrite(*mpu, port, value);
    MpuPortRead(*mpu, port);
    Wait(*mpu, port, DataReady);
}

// Writes FFh to the command port; the result is whether DataReady cleared within WaitPolls reads.
bool ResetInterface(Machine& m) {
    Mpu401* mpu = Interface(m);
    const uint16_t port = State(m).port;
    if (!mpu) return false;
    MpuPortWrite(*mpu, uint16_t(port + 1), ResetCommand);
    MpuPortRead(*mpu, port);
    return Wait(*mpu, port, DataReady);
}

void Message(Machine& m, uint8_t status, uint8_t d1, uint8_t d2 = Absent) {
    SendByte(m, status);
    if (d1 > 0x7F) return;
    SendByte(m, d1);
    if (d2 <= 0x7F) SendByte(m, d2);
}

// Stops the note with a note-on of velocity 0.
void NoteOff(Machine& m, int ch) {
    FmMidiChannel& c = State(m).channels[ch];
    if (c.note == 0) return;
    Message(m, uint8_t(NoteOn + ch), c.note, 0);
    c.note = 0;
}

// A frequency change within one note is only a bend.
void PlayNote(Machine& m, int ch, uint8_t note) {
    FmMidiChannel& c = State(m).channels[ch];
    if (note == c.note) return;
    NoteOff(m, ch);
    Message(m, uint8_t(NoteOn + ch), note, Velocity);
    c.note = note;
}

void Bend(Machine& m, int ch, uint16_t bend) {
    FmMidiChannel& c = State(m).channels[ch];
    if (bend == c.bend) return;
    Message(m, uint8_t(PitchBend + ch), bend & 0x7F, (bend >> 7) & 0x7F);
    c.bend = bend;
}

// The index is stored even while the key is off, so that a later key-on plays it.
void SetFrequency(Machine& m, int ch, int index) {
    FmMidiChannel& c = State(m).channels[ch];
    c.index = uint16_t(index & (NoteTableSize - 1));
    if (!c.key) return;
    const NoteBend nb = FmNoteFor(c.index);
    PlayNote(m, ch, nb.note);
    Bend(m, ch, nb.bend);
}

void Key(Machine& m, int ch, bool on) {
    FmMidiChannel& c = State(m).channels[ch];
    if (on == c.key) return;
    c.key = on;
    if (on) SetFrequency(m, ch, c.index);
    else NoteOff(m, ch);
}

// v: 0 silent .. 15 loudest.
void Volume(Machine& m, int ch, int v) {
    FmMidiChannel& c = State(m).channels[ch];
    // Maps 1..15 to 127 - (15 - v) x 16 / 3: v 15 gives 127, v 1 gives 127 - 74 = 53.
    const uint8_t value = v == 0 ? 0 : uint8_t(127 - (15 - v) * 16 / 3);
    if (value == c.volume) return;
    Message(m, uint8_t(Control + ch), VolumeControl, value);
    c.volume = value;
}

void Program(Machine& m, int ch, uint8_t program) {
    FmMidiChannel& c = State(m).channels[ch];
    if (program == c.program) return;
    Message(m, uint8_t(ProgramChange + ch), program);
    c.program = program;
}

// Each drum whose key bit changed (all of them while the last bits are
// unknown) is struck or let go on the percussion channel, louder the lower
// its YM2413 volume nibble.
void Drums(Machine& m, uint8_t bits) {
    FmMidiState& s = State(m);
    const int* r = s.shadow;
    // The volume nibbles of the rhythm registers, in key-bit order. A nibble of 15 strikes at
    // velocity 127 - 45 = 82.
    const int nibbles[5] = {r[0x37] >> 4, r[0x38] & 0x0F, r[0x38] >> 4, r[0x37] & 0x0F, r[0x36] & 0x0F};
    // Drums with an unchanged key bit are skipped.
    const int changed = s.drums == 0x80 ? 0x1F : (s.drums ^ bits);
    for (int k = 0; k < 5; k++) {
        if (!(changed & (1 << k))) continue;
        const bool on = bits & (1 << k);
        Message(m, Percussion, DrumKeys[k], uint8_t(on ? 127 - 3 * nibbles[k] : 0));
    }
    s.drums = bits;
}

void WriteRhythm(Machine& m, uint8_t value) {
    FmMidiState& s = State(m);
    s.rhythm = value & 0x20;
    if (!s.rhythm) {
        Drums(m, 0);
        return;
    }
    // The melodic notes on channels 6-8 stop as the drums take those channels over.
    for (int ch = FirstRhythmChannel; ch < MelodicChannels; ch++) NoteOff(m, ch);
    Drums(m, value & 0x1F);
}

// The new block and F-number bit 8 take effect before the key, so that a
// key-on that also changes the block sounds only the new note.
void WriteKeyBlock(Machine& m, int ch, uint8_t value) {
    FmMidiChannel& c = State(m).channels[ch];
    // Bits 0-3 of the value give F-number bit 8 and the block, and register 10h + ch gives the
    // F-number's low byte.
    const int index = ((value & 0x0F) << 8) | State(m).shadow[0x10 + ch];
    const bool on = value & 0x10;
    if (on == c.key) {
        SetFrequency(m, ch, index);
        return;
    }
    // The index is stored first so that Key, on a key-on, plays the new note through SetFrequency.
    c.index = uint16_t(index);
    Key(m, ch, on);
}

void AllChannelsOff(Machine& m) {
    for (int ch = 0; ch < MidiChannels; ch++) Message(m, uint8_t(Control + ch), AllNotesOff, 0);
}

}  // namespace

NoteBend FmNoteFor(int index) {
    static const NoteTable table = BuildNoteTable();
    return table.entries[index & (NoteTableSize - 1)];
}

bool FmMidiStart(Machine& m) {
    FmMidiState& s = State(m);
    s = FmMidiState{};
    s.port = m.sound.blaster.midiPort ? m.sound.blaster.midiPort : DefaultMidiPort;
    // Builds the static note table now, before any register write needs it.
    FmNoteFor(0);
    if (!ResetInterface(m)) return false;
    // Not null: ResetInterface has just found the interface.
    Mpu401& mpu = *Interface(m);
    // The UART command; a failed wait for the acknowledgement does not stop the start.
    MpuPortWrite(mpu, uint16_t(s.port + 1), UartCommand);
    MpuPortRead(mpu, s.port);
    Wait(mpu, s.port, AckWaiting);
    s.started = true;
    for (int ch = 0; ch < MelodicChannels; ch++) Program(m, ch, UserProgram);
    // The channel volumes are left at 0 in the state, so Volume sends nothing for a later volume
    // of 0.
    for (int ch = 0; ch < MelodicChannels; ch++) Message(m, uint8_t(Control + ch), VolumeControl, 0);
    // Control change on MIDI channel 9, the percussion channel.
    Message(m, Percussion - NoteOn + Control, VolumeControl, 127);
    return true;
}

void FmMidiWrite(Machine& m, uint8_t reg, uint8_t value) {
    FmMidiState& s = State(m);
    if (!s.started || reg > 0x3F) return;
    // The shadow learns every register up to 3Fh, so that Drums and WriteKeyBlock can read it
    // later.
    s.shadow[reg] = value;
    const int c = reg & 0x0F, group = reg & 0xF0;
    if (group == 0x00) {
        if (reg == 0x0E) WriteRhythm(m, value);
        return;
    }
    // In rhythm mode, writes to channels 6-8 are only stored, and Drums reads their volumes from
    // there.
    if (c >= MelodicChannels || (s.rhythm && c >= FirstRhythmChannel)) return;
    if (group == 0x10) {
        SetFrequency(m, c, ((s.shadow[0x20 + c] & 0x0F) << 8) | value);
    } else if (group == 0x20) {
        WriteKeyBlock(m, c, value);
    } else {
        // High nibble: the instrument. Low nibble: the attenuation, 0 loudest, turned into
        // Volume's 0..15 scale.
        Program(m, c, Programs[value >> 4]);
        Volume(m, c, 15 - (value & 0x0F));
    }
}

void FmMidiStop(Machine& m) {
    FmMidiState& s = State(m);
    if (!s.started) return;
    AllChannelsOff(m);
    ResetInterface(m);
    s.started = false;
}

void FmMidiSilence(Machine& m) {
    FmMidiState& s = State(m);
    if (!s.started) return;
    AllChannelsOff(m);
    // Only the sounding notes are forgotten. Bend, volume and program stay known, so they are not
    // sent again.
    for (FmMidiChannel& c : s.channels) c.note = 0;
    // The next Drums call sends all five drums again.
    s.drums = 0x80;
}
