// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sound_blaster_card.h"

#include <cstring>

namespace {

constexpr uint16_t Sb16Version = 0x0405, ProVersion = 0x0302, Sb20Version = 0x0201,
                   Sb1Version = 0x0105;
constexpr uint8_t Sb16Master = 0x30, Sb16Voice = 0x32, Sb16Fm = 0x34, ProMaster = 0x22, ProVoice = 0x04,
                  ProFm = 0x26;

// DSP version by BLASTER type: 1 an original card, 2 a 2.0, 3 to 5 a Pro,
// anything else (6, or no type given) a Sound Blaster 16.
constexpr uint16_t VersionByType[7] = {Sb16Version, Sb1Version, Sb20Version, ProVersion,
                                       ProVersion,  ProVersion, Sb16Version};

// A 4-bit mixer level: 2 dB per step below 15 (unity); 0 is off. Q16.
constexpr int32_t LevelGain[16] = {0,     2609,  3285,  4135,  5206,  6554,  8250,  10387,
                                   13076, 16462, 20724, 26090, 32846, 41350, 52057, 65536};

// The registers at power-on: every volume at level 12 on both sides.
void ResetMixer(SoundBlasterCard& card) {
    std::memset(card.mixer, 0, sizeof card.mixer);
    for (uint8_t reg = 0x30; reg <= 0x35; reg++) card.mixer[reg] = 0xC0;
    card.mixer[0x22] = card.mixer[0x04] = card.mixer[0x26] = 0xCC;
}

bool IsSixteen(const SoundBlasterCard& card) {
    return card.version >= Sb16Version;
}

}  // namespace

void InstallSoundBlaster(SoundBlasterCard& card, uint16_t base, int type) {
    card = SoundBlasterCard{};
    card.base = base;
    card.version = VersionByType[type >= 0 && type <= 6 ? type : 0];
    ResetMixer(card);
}

bool SbResetDsp(SoundBlasterCard& card, uint16_t base) {
    if (card.base == 0 || base != card.base) return false;
    card.dspReady = true;
    card.running = card.speakerOn = false;
    return true;
}

int SbDspVersion(const SoundBlasterCard& card) {
    return card.dspReady ? card.version : -1;
}

void SbSpeaker(SoundBlasterCard& card, bool on) {
    if (card.dspReady) card.speakerOn = on;
}

void SbSetRate(SoundBlasterCard& card, int rate) {
    if (card.dspReady) card.rate = rate;
}

void SbSetTimeConstant(SoundBlasterCard& card, uint8_t timeConstant) {
    if (card.dspReady) card.rate = 1000000 / (256 - timeConstant);
}

void SbStartOutput(SoundBlasterCard& card, int n, bool sixteenBit, bool highSpeed) {
    if (!card.dspReady || n <= 0) return;
    card.blockLength = n;
    card.sixteenBit = sixteenBit && IsSixteen(card);
    card.highSpeed = highSpeed;
    card.running = true;
}

void SbHalt(SoundBlasterCard& card) {
    card.running = false;
}

bool SbHasMixer(const SoundBlasterCard& card) {
    return card.base != 0 && card.version >= ProVersion;
}

void SbMixerWrite(SoundBlasterCard& card, uint8_t reg, uint8_t value) {
    if (SbHasMixer(card)) card.mixer[reg] = value;
}

uint8_t SbMixerRead(const SoundBlasterCard& card, uint8_t reg) {
    return SbHasMixer(card) ? card.mixer[reg] : 0xFF;
}

namespace {

int32_t MasterTimes(const SoundBlasterCard& card, int level) {
    const int master = card.mixer[IsSixteen(card) ? Sb16Master : ProMaster] >> 4;
    return int32_t((int64_t(LevelGain[master]) * LevelGain[level]) >> 16);
}

}  // namespace

// A mono device: the left side's registers set the gain.
int32_t SbVoiceGain(const SoundBlasterCard& card) {
    if (!SbHasMixer(card)) return LevelGain[15];
    return MasterTimes(card, card.mixer[IsSixteen(card) ? Sb16Voice : ProVoice] >> 4);
}

// The Pro keeps the FM chip's left level in the low nibble of 26h.
int32_t SbFmGain(const SoundBlasterCard& card) {
    if (!SbHasMixer(card)) return LevelGain[15];
    if (IsSixteen(card)) return MasterTimes(card, card.mixer[Sb16Fm] >> 4);
    return MasterTimes(card, card.mixer[ProFm] & 0x0F);
}

bool SbHasOpl3(int type) {
    return type < 1 || type > 3;
}
