#include "machine/machine.h"
#include "sound/sound.h"

namespace {
int NoInit(Machine&, int) { return 0; }
void NoOp(Machine&) {}
void NoWrite(Machine&, uint8_t, uint8_t) {}
void NoClick(Machine&, int) {}
}  // namespace

const SoundDriver SilentDriver = {NoInit, NoOp, NoOp, NoOp, NoOp, NoWrite, NoWrite,
                                  NoWrite, NoOp, NoOp, NoOp, NoClick};

void SoundPsgEntry(Machine& m, uint8_t reg, uint8_t value) {
    m.sound.driver->WritePsg(m, reg, value);
}

void SoundFmEntry(Machine& m, uint8_t reg, uint8_t value) {
    m.sound.driver->WriteFm(m, reg, value);
}

void SoundSccEntry(Machine& m, uint8_t reg, uint8_t value) {
    m.sound.driver->WriteScc(m, reg, value);
}

void SoundSetClick(Machine& m, int bit) {
    m.sound.driver->SetClick(m, bit);
}
