// The uninitialised back-end: no chip is played, but the keyboard click
// still reaches the PC speaker, and mute and pause still silence it.
#include "machine/machine.h"
#include "sound/sound.h"

namespace {

OutputState& Output(Machine& m) {
    return m.sound.standIn;
}

int NoInit(Machine&, int) { return 0; }
void NoOp(Machine&) {}
void NoWrite(Machine&, uint8_t, uint8_t) {}

void Pause(Machine& m) { Output(m).SoundRunning = false; }

void Resume(Machine& m) {
    if (Output(m).SoundOn) Output(m).SoundRunning = true;
}

void ToggleMute(Machine& m) {
    OutputState& out = Output(m);
    out.SoundOn = !out.SoundOn;
    if (out.SoundOn) Resume(m);
    else Pause(m);
}

void SetClick(Machine& m, int bit) { ApplyClick(m, Output(m), bit); }

}  // namespace

const SoundDriver SilentDriver = {NoInit,  NoOp,    Resume, Pause, ToggleMute, NoWrite,
                                  NoWrite, NoWrite, NoOp,   NoOp,  NoOp,       SetClick};
