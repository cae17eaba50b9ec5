// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/mixer_chip.h"

#include "machine/machine.h"
#include "platform/platform.h"

namespace {

constexpr uint16_t Version200 = 0x200, Version300 = 0x300, Version400 = 0x400;
constexpr uint8_t Sb16Saved[6] = {0x30, 0x31, 0x32, 0x33, 0x34, 0x35};
constexpr uint8_t ProSaved[3] = {0x22, 0x04, 0x26};

struct MixerRegisters {
    uint8_t left16, right16;
    uint8_t pro;
    bool proLeftHigh;
};
// By MixerLine: master, voice, FM.
constexpr MixerRegisters LineRegisters[3] = {{0x30, 0x31, 0x22, true}, {0x32, 0x33, 0x04, true},
                                             {0x34, 0x35, 0x26, false}};

SoundBlasterCard* Card(Machine& m) {
    return m.platform && m.platform->soundDevices ? &m.platform->soundDevices->soundBlaster : nullptr;
}

void MixerWrite(Machine& m, const MixerChip& chip, uint8_t reg, uint8_t value) {
    SoundBlasterCard* card = Card(m);
    if (card && chip.present) SbMixerWrite(*card, reg, value);
}

}  // namespace

bool DetectSoundBlaster(Machine& m, uint16_t port, MixerChip& chip) {
    chip = MixerChip{};
    SoundBlasterCard* card = Card(m);
    if (port == 0 || !card || !SbResetDsp(*card, port)) return false;
    const int version = SbDspVersion(*card);
    if (version < Version200) return false;
    chip.present = version >= Version300;
    chip.sixteenBit = version >= Version400;
    return true;
}

void SetMixerVolume(Machine& m, const MixerChip& chip, MixerLine line, uint8_t left, uint8_t right) {
    const MixerRegisters& r = LineRegisters[int(line)];
    if (chip.sixteenBit) {
        MixerWrite(m, chip, r.left16, uint8_t(left << 4));
        MixerWrite(m, chip, r.right16, uint8_t(right << 4));
    } else {
        const uint8_t high = r.proLeftHigh ? left : right, low = r.proLeftHigh ? right : left;
        MixerWrite(m, chip, r.pro, uint8_t((high << 4) | low));
    }
}

void SetMixerMaster(Machine& m, const MixerChip& chip) {
    SetMixerVolume(m, chip, MixerLine::Master, m.sound.MasterVolume, m.sound.MasterVolume);
}

void SaveMixer(Machine& m, MixerChip& chip) {
    SoundBlasterCard* card = Card(m);
    if (!card || !chip.present) return;
    const uint8_t* regs = chip.sixteenBit ? Sb16Saved : ProSaved;
    const int count = chip.sixteenBit ? 6 : 3;
    for (int i = 0; i < count; i++) chip.saved[i] = SbMixerRead(*card, regs[i]);
}

void RestoreMixer(Machine& m, const MixerChip& chip) {
    const uint8_t* regs = chip.sixteenBit ? Sb16Saved : ProSaved;
    const int count = chip.sixteenBit ? 6 : 3;
    for (int i = 0; i < count; i++) MixerWrite(m, chip, regs[i], chip.saved[i]);
}
