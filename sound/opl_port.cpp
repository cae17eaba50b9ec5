// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/opl_port.h"

#include "machine/machine.h"
#include "platform/platform.h"

namespace {

constexpr uint16_t TimerControl = 0x04, Timer1 = 0x02, TestRegister = 0x01;
constexpr int DetectionPolls = 300;

void StatusReads(OplChip& chip, int count) {
    for (int i = 0; i < count; i++) OplStatus(chip);
}

// The OPL sits on the Sound Blaster: its level follows the mixer chip's
// master and FM volumes. Its blocks are made only when someone listens.
void RenderOpl(Machine& m, int32_t* acc, int n) {
    PcSoundDevices* d = m.platform ? m.platform->soundDevices : nullptr;
    if (!d) return;
    if (!m.sound.stream.toHost) return OplSkip(d->opl, n);
    OplRender(d->opl, acc, n, int64_t(1 << AccumulatorShift) * SbFmGain(d->soundBlaster));
}

}  // namespace

OplChip* OplOf(Machine& m) {
    return m.platform && m.platform->soundDevices ? &m.platform->soundDevices->opl : nullptr;
}

uint8_t OplStatus(OplChip& chip) {
    return OplPortRead(chip, OplPort);
}

void OplSend(Machine& m, bool opl3, uint16_t reg, uint8_t value) {
    OplChip* chip = OplOf(m);
    if (!chip) return;
    const bool bank1 = reg & 0x100;
    if (bank1 && !opl3) return;
    const uint16_t port = uint16_t(OplPort + (bank1 ? 2 : 0));
    OplPortWrite(*chip, port, uint8_t(reg));
    StatusReads(*chip, opl3 ? 1 : 6);
    OplPortWrite(*chip, uint16_t(port + 1), value);
    StatusReads(*chip, opl3 ? 2 : 35);
}

// With the timers stopped and their flags cleared the status reads 0 in
// bits 5-7; timer 1 started at FFh has expired 300 reads later.
bool OplDetect(Machine& m, bool opl3) {
    OplChip* chip = OplOf(m);
    if (!chip) return false;
    OplSend(m, opl3, TestRegister, 0x00);
    OplSend(m, opl3, TimerControl, 0x60);
    OplSend(m, opl3, TimerControl, 0x80);
    const uint8_t a = OplStatus(*chip);
    OplSend(m, opl3, Timer1, 0xFF);
    OplSend(m, opl3, TimerControl, 0x21);
    StatusReads(*chip, DetectionPolls);
    const uint8_t b = OplStatus(*chip);
    OplSend(m, opl3, TimerControl, 0x60);
    OplSend(m, opl3, TimerControl, 0x80);
    const bool present = (a & 0xE0) == 0 && (b & 0xE0) == 0xC0;
    if (present) OplSend(m, opl3, TestRegister, 0x00);
    return present;
}

bool OplIsOpl2(Machine& m) {
    OplChip* chip = OplOf(m);
    return !chip || (OplStatus(*chip) & 0x06) != 0;
}

void AddOplSound(Machine& m) {
    if (OplChip* chip = OplOf(m)) OplStartSound(*chip, m.sound.stream.rate);
    AddAudioSource(m, RenderOpl);
}
