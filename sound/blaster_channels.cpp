// SPDX-License-Identifier: GPL-3.0-or-later
// How the Sound Blaster back-end plays the logical channels of its chip model.
#include "machine/machine.h"
#include "sound/sound_blaster.h"

namespace {

// 2 dB steps; 0 is silence.
constexpr uint8_t FixedVolume[16] = {0, 10, 13, 16, 20, 25, 32, 40, 51, 64, 80, 101, 128, 161, 202, 255};
// Envelope levels 30 down to 1, in 1.5 dB steps; level 0 is silent.
constexpr uint8_t EnvTable[30] = {255, 214, 180, 152, 128, 107, 90, 76, 64, 54, 45, 38, 32, 27, 23,
                                  19,  16,  13,  11,  9,   8,   7,  6,  5,  4,  3,  3,  2,  2,  2};
// Highest f100 of bands 0 to 3; above the last is band 4.
constexpr int32_t BandTops[Bands - 1] = {13081, 43999, 87999, 175999};
constexpr int32_t NoiseBasePitch = 12429;
constexpr int32_t SccBasePitch = 1375;   // 32 samples a period at 44000 Hz
constexpr int32_t ToneBasePitch = 110;
constexpr int64_t RecordingRateOver100 = 441;   // f100 x 441 / pitch = samples/s at 44100 Hz

SoundBlasterBackend& Backend(Machine& m) {
    return m.sound.soundBlaster;
}

bool IsNoise(int c) {
    return c >= FirstNoiseChannel && c < FirstSccChannel;
}

bool IsPsg(int c) {
    return c < FirstSccChannel;
}

int32_t RateFor(int32_t f100, int32_t pitch) {
    return int32_t(f100 * RecordingRateOver100 / pitch);
}

void SetVoiceVolume(SoundBlasterBackend& sb, int c, uint8_t volume) {
    BlasterChannel& ch = sb.channels[c];
    int b = volume;
    if (!sb.output.SoundOn || !sb.output.SoundRunning || !ch.enabled || ch.outOfRange) b = 0;
    if (IsPsg(c)) b /= 2;
    sb.voices[ch.voice].volume = b;
}

// All five band voices of a tone keep running, so a band change costs no
// phase jump; only the current one is heard.
void SetToneFrequency(SoundBlasterBackend& sb, int c, int32_t f100) {
    BlasterChannel& ch = sb.channels[c];
    for (int k = 0; k < Bands; k++) sb.voices[5 * c + k].rate = RateFor(f100, ToneBasePitch << k);
    const int voice = 5 * c + BandFor(f100);
    if (voice == ch.voice) return;
    sb.voices[voice].volume = sb.voices[ch.voice].volume;
    sb.voices[ch.voice].volume = 0;
    ch.voice = voice;
}

void SetFrequency(SoundBlasterBackend& sb, int c, int32_t f100) {
    if (f100 > HighestFrequency) f100 = HighestFrequency;
    if (c < FirstNoiseChannel) SetToneFrequency(sb, c, f100);
    else sb.voices[sb.channels[c].voice].rate = RateFor(f100, IsNoise(c) ? NoiseBasePitch : SccBasePitch);
}

// Tones and SCC channels above 22000 Hz fall silent rather than alias; the
// noise plays on at the highest rate.
bool OutOfRange(int c, int32_t f100) {
    if (f100 == 0) return true;
    return !IsNoise(c) && f100 > HighestFrequency;
}

void SetPeriod(Machine& m, int c, uint16_t period) {
    BlasterChannel& ch = Backend(m).channels[c];
    ch.period = period;
    ch.f100 = ChannelFrequency100(period);
    if (ch.enabled) ApplyBlasterChannel(m, c);
}

void SetLevel(Machine& m, int c, int level) {
    SoundBlasterBackend& sb = Backend(m);
    sb.channels[c].volume = BlasterVolume(level);
    SetVoiceVolume(sb, c, sb.channels[c].volume);
}

void SetEnabled(Machine& m, int c, bool on) {
    SoundBlasterBackend& sb = Backend(m);
    BlasterChannel& ch = sb.channels[c];
    if (ch.enabled == on) return;
    ch.enabled = on;
    if (on) ApplyBlasterChannel(m, c);
    else sb.voices[ch.voice].volume = 0;
}

// Waveform samples are signed bytes, stored as 16-bit samples, twice.
void SetWave(Machine& m, int w, int index, uint8_t value) {
    if (w < 0 || w >= SccChannels) return;
    const int16_t sample = int16_t(uint16_t(value) << 8);
    int16_t* wave = Backend(m).sccWaves[w];
    wave[index & (SccWaveLength - 1)] = sample;
    wave[(index & (SccWaveLength - 1)) + SccWaveLength] = sample;
}

}  // namespace

const ChannelHooks BlasterHooks = {SetPeriod, SetLevel, SetEnabled, SetWave};

int BandFor(int32_t f100) {
    int band = 0;
    while (band < Bands - 1 && f100 > BandTops[band]) band++;
    return band;
}

uint8_t BlasterVolume(int level) {
    if (level >= 0) return FixedVolume[level > 15 ? 15 : level];
    const int x = -1 - level;
    if (x <= 0) return 0;
    return EnvTable[30 - (x > 30 ? 30 : x)];
}

void ApplyBlasterChannel(Machine& m, int c) {
    SoundBlasterBackend& sb = Backend(m);
    if (!sb.output.SoundOn) return;
    BlasterChannel& ch = sb.channels[c];
    if (OutOfRange(c, ch.f100)) {
        sb.voices[ch.voice].volume = 0;
        ch.outOfRange = true;
        return;
    }
    ch.outOfRange = false;
    SetFrequency(sb, c, ch.f100);
    SetVoiceVolume(sb, c, ch.volume);
}
