// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/fm_route.h"

#include "machine/machine.h"
#include "platform/platform.h"
#include "sound/fm_midi.h"
#include "sound/fm_opl.h"
#include "sound/opl_port.h"

namespace {

PcSoundDevices* Devices(Machine& m) {
    return m.platform ? m.platform->soundDevices : nullptr;
}

// The MIDI synthesiser is a device of its own, outside the card's mixer. It
// runs only when someone listens: nothing of it is read back or saved.
void RenderMidi(Machine& m, int32_t* acc, int n) {
    if (!m.sound.stream.toHost) return;
    if (PcSoundDevices* d = Devices(m)) MpuRender(d->mpu, acc, n, int64_t(1 << AccumulatorShift) << 16);
}

bool StartMidi(Machine& m, int midiRate) {
    if (PcSoundDevices* d = Devices(m)) MpuSetRate(d->mpu, midiRate);
    return FmMidiStart(m);
}

bool StartSplit(Machine& m, int midiRate) {
    if (!FmOplStart(m)) return false;
    if (StartMidi(m, midiRate)) return true;
    FmOplStop(m);
    return false;
}

// Registers 00h-0Fh (the user instrument and the rhythm keys) reach both;
// of the channel registers only the drum volumes 36h-38h reach the MIDI side.
void WriteSplit(Machine& m, uint8_t reg, uint8_t value) {
    if (reg <= 0x0F) FmMidiWrite(m, reg, value);
    FmOplWrite(m, reg, value);
    if (reg >= 0x36 && reg <= 0x38) FmMidiWrite(m, reg, value);
}

}  // namespace

int FmRouteFromFlags(int flags) {
    return ((flags & 2) ? FmOnOpl : 0) | ((flags & 4) ? FmOnMidi : 0);
}

int StartFmMappings(Machine& m, int route, int midiRate) {
    bool started = false;
    switch (route) {
    case FmOnOpl: started = FmOplStart(m); break;
    case FmOnMidi: started = StartMidi(m, midiRate); break;
    case FmSplit: started = StartSplit(m, midiRate); break;
    }
    return started ? route : FmOff;
}

int StartFmRoute(Machine& m, int route) {
    const int started = StartFmMappings(m, route, m.sound.stream.rate);
    if (started & FmOnOpl) AddOplSound(m);
    if (started & FmOnMidi) AddAudioSource(m, RenderMidi);
    return started;
}

void WriteFmRoute(Machine& m, int route, uint8_t reg, uint8_t value) {
    switch (route) {
    case FmOnOpl: FmOplWrite(m, reg, value); break;
    case FmOnMidi: FmMidiWrite(m, reg, value); break;
    case FmSplit: WriteSplit(m, reg, value); break;
    }
}

void StopFmRoute(Machine& m, int route) {
    if (route & FmOnMidi) FmMidiStop(m);
    if (route & FmOnOpl) FmOplStop(m);
}

void SilenceFmRoute(Machine& m, int route) {
    if (route & FmOnMidi) FmMidiSilence(m);
}
