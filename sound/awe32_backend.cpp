// SPDX-License-Identifier: GPL-3.0-or-later
// The AWE32 back-end's operation table: the EMU8000 identified, sized and
// loaded, and the logical channels played on its voices.
#include "sound/awe32_backend.h"

#include <array>
#include <cmath>

#include "machine/machine.h"
#include "platform/platform.h"
#include "sound/fm_route.h"
#include "sound/model_backend.h"
#include "sound/point_table.h"
#include "sound/sample_bank.h"

namespace {

constexpr uint16_t DefaultEmuPort = 0x620;
constexpr int ExplicitAwe = 5;
constexpr int32_t EnvelopeCap = 0xF0000;
constexpr int ToneOffsets[5] = {35419, 31323, 27227, 23131, 19035};
constexpr int NoiseOffset = 8192, SccOffset = 20480;
// Band k of a tone holds while pitch + offset k stays at or below its top.
constexpr int BandTops[4] = {0xE3FF, 0xEFFF, 0xEFFF, 0xEFFF};
constexpr int HighestPitch = 0xB400;   // about 6.56 kHz
constexpr int FirstNoiseVoice = 15, FirstSccVoice = 20;
constexpr int ToneVoiceAttenuation = 32, SccVoiceAttenuation = 16;
constexpr int Silent = 255;
constexpr int MemoryVoices = 30;
constexpr uint32_t SizingStep = 128 * 1024, SmallestMemory = 256 * 1024, LargestMemory = 16 * 1024 * 1024;
constexpr uint32_t SccWaveWords = 64;
constexpr int BlocksPerSecond = 120;
constexpr uint8_t FullVolume = 15;

// The attenuation at these periods; it falls in straight lines between them.
constexpr TablePoint AttenuationPoints[] = {{0, 24},   {84, 24},   {100, 22},  {128, 19},
                                            {200, 14}, {256, 12},  {500, 7},   {1000, 4},
                                            {2000, 2}, {3000, 1},  {4000, 0},  {4096, 0}};
constexpr auto PitchAttenuation = StraightLinesThrough<uint8_t, 4097>(AttenuationPoints);

const std::array<uint16_t, 4096>& PitchTable() {
    static const std::array<uint16_t, 4096> table = [] {
        std::array<uint16_t, 4096> t{};
        t[0] = 0xFFFF;
        for (int p = 1; p < 4096; p++)
            t[size_t(p)] = uint16_t(std::lround(4096.0 * std::log2(3579545.0 / (32.0 * p)) - 5851.0));
        return t;
    }();
    return table;
}

Awe32Backend& Backend(Machine& m) {
    return m.sound.awe32;
}

Emu8000* Card(Machine& m) {
    return m.platform && m.platform->soundDevices ? &m.platform->soundDevices->emu8000 : nullptr;
}

void Write(Machine& m, EmuRegister r, int voice, uint32_t value) {
    if (Emu8000* card = Card(m)) EmuWrite(*card, Backend(m).port, r, voice, value);
}

uint32_t Read(Machine& m, EmuRegister r, int voice) {
    Emu8000* card = Card(m);
    return card ? EmuRead(*card, Backend(m).port, r, voice) : 0xFFFF;
}

bool IsTone(int c) {
    return c < FirstNoiseChannel;
}

bool IsNoise(int c) {
    return c >= FirstNoiseChannel && c < FirstSccChannel;
}

int LevelAttenuation(int w) {
    if (w < 0) return 120 - 4 * (-1 - w);
    const int v = w & 0x0F;
    return v == 0 ? Silent : (15 - v) * 16 / 3;
}

int VoiceAttenuation(int voice) {
    return voice < FirstSccVoice ? ToneVoiceAttenuation : SccVoiceAttenuation;
}

uint16_t ClampPitch(int pitch) {
    return uint16_t(pitch < 0 ? 0 : pitch > 0xFFFF ? 0xFFFF : pitch);
}

// The sustain level carries the volume.
void WriteAttenuation(Machine& m, int voice, int a) {
    Awe32Backend& b = Backend(m);
    if (voice < 0 || voice >= AweVoices || b.lastAttenuation[voice] == a) return;
    b.lastAttenuation[voice] = a;
    Write(m, EmuDcysus, voice, uint32_t((((255 - a) >> 1) | 0x80) << 8 | 0x7D));
}

void SetVolume(Machine& m, int c) {
    Awe32Backend& b = Backend(m);
    const AweChannel& ch = b.channels[c];
    int a = ch.attenuation;
    if (!b.output.SoundOn || !b.output.SoundRunning || !ch.enabled || ch.outOfRange) a = Silent;
    a += VoiceAttenuation(ch.voice);
    if (IsTone(c)) a += PitchAttenuation[ch.period & 0x0FFF];
    else if (!IsNoise(c)) a += PitchAttenuation[size_t(4096 - (4096 - (ch.period & 0x0FFF)) / 2)];
    WriteAttenuation(m, ch.voice, a < 0 ? 0 : a > Silent ? Silent : a);
}

void WritePan(Machine& m, int voice, uint8_t pan) {
    Write(m, EmuPsst, voice, uint32_t(pan) << 24 | Backend(m).loopStart[voice]);
}

int BandFor(int pitch) {
    int band = 0;
    while (band < 4 && pitch + ToneOffsets[band] > BandTops[band]) band++;
    return band;
}

void SetPitch(Machine& m, int c, int pitch) {
    Awe32Backend& b = Backend(m);
    AweChannel& ch = b.channels[c];
    if (pitch == ch.lastPitch) return;
    ch.lastPitch = pitch;
    const uint8_t pan = AwePan(pitch, m.options.stereo);
    if (IsNoise(c)) {
        Write(m, EmuIp, ch.voice, ClampPitch(pitch + NoiseOffset));
        return;
    }
    if (!IsTone(c)) {
        Write(m, EmuIp, ch.voice, ClampPitch(pitch + SccOffset));
        WritePan(m, ch.voice, pan);
        return;
    }
    for (int k = 0; k < 5; k++) {
        Write(m, EmuIp, 5 * c + k, ClampPitch(pitch + ToneOffsets[k]));
        WritePan(m, 5 * c + k, pan);
    }
    const int voice = 5 * c + BandFor(pitch);
    if (voice == ch.voice) return;
    WriteAttenuation(m, ch.voice, Silent);
    ch.voice = voice;
}

void Apply(Machine& m, int c) {
    Awe32Backend& b = Backend(m);
    AweChannel& ch = b.channels[c];
    if (!b.output.SoundOn) return;
    if (!IsNoise(c) && ch.pitch > HighestPitch) {
        ch.outOfRange = true;
        SetVolume(m, c);
        return;
    }
    ch.outOfRange = false;
    SetPitch(m, c, ch.pitch);
    SetVolume(m, c);
}

void SetPeriod(Machine& m, int c, uint16_t period) {
    AweChannel& ch = Backend(m).channels[c];
    ch.period = period;
    ch.pitch = AwePitch(period);
    if (ch.enabled) Apply(m, c);
}

void SetLevel(Machine& m, int c, int w) {
    Backend(m).channels[c].attenuation = LevelAttenuation(w);
    SetVolume(m, c);
}

void SetEnabled(Machine& m, int c, bool on) {
    AweChannel& ch = Backend(m).channels[c];
    if (ch.enabled == on) return;
    ch.enabled = on;
    if (on) Apply(m, c);
    else WriteAttenuation(m, ch.voice, Silent);
}

uint32_t SccWaveAddress(int w) {
    return EmuMemoryStart + SccWaveWords * uint32_t(w);
}

// The wave, then the same 32 words again for the voice's interpolation.
void SetWave(Machine& m, int w, int i, uint8_t value) {
    Emu8000* card = Card(m);
    if (!card || w < 0 || w >= 5) return;
    const int16_t word = int16_t(uint16_t(value << 8));
    const uint32_t at = SccWaveAddress(w) + uint32_t(i & 31);
    EmuWriteBlock(*card, Backend(m).port, at, &word, 1);
    EmuWriteBlock(*card, Backend(m).port, at + 32, &word, 1);
}

constexpr ChannelHooks Hooks = {SetPeriod, SetLevel, SetEnabled, SetWave};

bool Identified(Machine& m) {
    return (Read(m, EmuIdentity, 0) & 0x0C) == 0x0C && (Read(m, EmuGlobal, EmuHwcf1) & 0x58) == 0x58 &&
           (Read(m, EmuGlobal, EmuHwcf2) & 0x03) == 0x03;
}

struct RegisterValue {
    EmuRegister r;
    uint32_t value;
};

// Every voice still, its envelope off, its address serving sound memory.
constexpr RegisterValue MemoryAccessSettings[] = {
    {EmuDcysusv, 0x0080}, {EmuVtft, 0},    {EmuCvcf, 0}, {EmuPtrx, 0x40000000},
    {EmuCpf, 0x40000000}, {EmuPsst, 0},    {EmuCsl, 0},  {EmuCcca, EmuMemoryAccess}};

// A playing voice: pitch E000h, envelope off (its sustain level carries the
// volume), filter open, modulation and LFOs neutral.
constexpr RegisterValue VoiceSettings[] = {
    {EmuIp, 0xE000},      {EmuAtkhld, 0x7F7F}, {EmuDcysus, 0x807F},  {EmuIfatn, 0xFF00},
    {EmuVtft, 0},         {EmuCvcf, 0},        {EmuEnvvol, 0x8000},  {EmuEnvval, 0x8000},
    {EmuAtkhldv, 0x7F7F}, {EmuDcysusv, 0x7F7F}, {EmuLfo1val, 0x8000}, {EmuLfo2val, 0x8000},
    {EmuPefe, 0},         {EmuFmmod, 0},       {EmuTremfrq, 0},      {EmuFm2frq2, 0}};

template <size_t N>
void WriteSettings(Machine& m, int voice, const RegisterValue (&settings)[N]) {
    for (const RegisterValue& s : settings) Write(m, s.r, voice, s.value);
}

void PrepareMemoryAccess(Machine& m) {
    for (int v = 0; v < MemoryVoices; v++) WriteSettings(m, v, MemoryAccessSettings);
}

void Poke(Machine& m, uint32_t address, uint16_t value) {
    Write(m, EmuGlobal, EmuSmalw, address);
    Write(m, EmuGlobal, EmuSmld, value);
}

uint16_t Peek(Machine& m, uint32_t address) {
    Write(m, EmuGlobal, EmuSmalr, address);
    return uint16_t(Read(m, EmuGlobal, EmuSmld));
}

// Three patterns at the start, then 1234h every 128 K words until a word
// does not hold it or the start changed (the address lines wrapped).
uint32_t MemoryWords(Machine& m) {
    constexpr uint16_t Patterns[3] = {0xFFFF, 0xAAAA, 0x5555};
    for (uint32_t i = 0; i < 3; i++) Poke(m, EmuMemoryStart + i, Patterns[i]);
    for (uint32_t i = 0; i < 3; i++)
        if (Peek(m, EmuMemoryStart + i) != Patterns[i]) return 0;
    uint32_t size = SizingStep;
    for (; size < LargestMemory; size += SizingStep) {
        Poke(m, EmuMemoryStart + size, 0x1234);
        if (Peek(m, EmuMemoryStart + size) != 0x1234 || Peek(m, EmuMemoryStart) != 0xFFFF) break;
    }
    return size;
}

void SetLoop(Machine& m, int voice, uint32_t start, uint32_t end) {
    Awe32Backend& b = Backend(m);
    b.loopStart[voice] = start;
    Write(m, EmuPsst, voice, 0x80u << 24 | start);
    Write(m, EmuCsl, voice, uint32_t(b.chorus) << 24 | end);
    Write(m, EmuCcca, voice, start);
}

void SetRecordedLoop(Machine& m, int voice, uint32_t at, const RecordedSample& s) {
    SetLoop(m, voice, at + uint32_t(s.loopStart), at + uint32_t(s.loopEnd));
}

// SCC square waves first, then the recordings; each voice loops its part.
void Upload(Machine& m, Emu8000& card) {
    const uint16_t port = Backend(m).port;
    int16_t square[SccWaveWords];
    for (uint32_t i = 0; i < SccWaveWords; i++) square[i] = int16_t((i & 16) ? 0x8001 : 0x7FFF);
    for (int w = 0; w < 5; w++) EmuWriteBlock(card, port, SccWaveAddress(w), square, int(SccWaveWords));
    uint32_t at = SccWaveAddress(5);
    uint32_t sampleAt[SampleBankSize];
    for (int s = 0; s < SampleBankSize; s++) {
        sampleAt[s] = at;
        EmuWriteBlock(card, port, at, SampleBank[s].data, SampleBank[s].length);
        at += uint32_t(SampleBank[s].length);
    }
    for (int c = 0; c < 3; c++)
        for (int k = 0; k < 5; k++) SetRecordedLoop(m, 5 * c + k, sampleAt[k], SampleBank[k]);
    for (int v = FirstNoiseVoice; v < FirstNoiseVoice + 3; v++)
        SetRecordedLoop(m, v, sampleAt[NoiseSample], SampleBank[NoiseSample]);
    for (int w = 0; w < 5; w++) SetLoop(m, FirstSccVoice + w, SccWaveAddress(w), SccWaveAddress(w) + 32);
}

void SetUpVoices(Machine& m) {
    Awe32Backend& b = Backend(m);
    for (int v = 0; v < AweVoices; v++) {
        WriteSettings(m, v, VoiceSettings);
        Write(m, EmuPtrx, v, uint32_t(b.reverb) << 8);   // the reverb send
        b.lastAttenuation[v] = -1;
    }
    constexpr int FirstVoices[LogicalChannels] = {0, 5, 10, 15, 16, 17, 20, 21, 22, 23, 24};
    for (int c = 0; c < LogicalChannels; c++) {
        b.channels[c] = AweChannel{};
        b.channels[c].voice = FirstVoices[c];
    }
}

// The synthesiser runs only when someone listens: a program reads back only
// the card's registers, and a loaded state starts it afresh from them.
void RenderCard(Machine& m, int32_t* acc, int n) {
    Platform* p = m.platform;
    if (!p || !p->soundDevices || !m.sound.stream.toHost) return;
    const int64_t gain = SbFmGain(p->soundDevices->soundBlaster);
    EmuRender(p->soundDevices->emu8000, acc, n, gain << AccumulatorShift);
}

uint8_t SendLevel(int option) {
    const int v = option < 0 ? 0 : option > 100 ? 100 : option;
    return uint8_t(v * 255 / 100);
}

// The synthesiser's line in the mixer chip, both sides (nothing without one).
void SetFmLine(Machine& m, uint8_t level) {
    SetMixerVolume(m, Backend(m).mixer, MixerLine::Fm, level, level);
}

int Init(Machine& m, int flags) {
    Awe32Backend& b = Backend(m);
    b = Awe32Backend{};
    b.sccOn = flags & 1;
    const int route = FmRouteFromFlags(flags);
    if (m.sound.MasterVolume > 15) m.sound.MasterVolume = 15;
    b.chorus = SendLevel(m.options.chorus);
    b.reverb = SendLevel(m.options.reverb);
    b.port = Emu8000Port(m);
    Emu8000* card = Card(m);
    if (b.port == 0 || !card || !Identified(m)) return 0;
    PrepareMemoryAccess(m);
    if (MemoryWords(m) <= SmallestMemory) return 0;
    Upload(m, *card);
    SetUpVoices(m);
    b.model.envelopeCap = EnvelopeCap;
    b.model.attackStartLevel = 0;
    b.initialised = true;
    // Without a Sound Blaster Pro or 16 there is no mixer chip, and its
    // operations do nothing.
    DetectSoundBlaster(m, m.sound.blaster.port, b.mixer);
    SaveMixer(m, b.mixer);
    SetFmLine(m, FullVolume);
    SetMixerVolume(m, b.mixer, MixerLine::Voice, FullVolume, FullVolume);
    SetMixerMaster(m, b.mixer);
    OpenAudioStream(m, EmuRate, 16, (EmuRate / BlocksPerSecond) & ~3);
    AddAudioSource(m, RenderCard);
    b.FmRoute = StartFmRoute(m, route);
    return (CardAwe32 << 16) | b.port;
}

void Shutdown(Machine& m) {
    Awe32Backend& b = Backend(m);
    if (!b.initialised) return;
    for (int v = AweVoices; v < MemoryVoices; v++) Write(m, EmuDcysusv, v, 0x0080);
    for (int v = 0; v < MemoryVoices; v++) Write(m, EmuIfatn, v, 0xFFFF);
    RestoreMixer(m, b.mixer);
    StopFmRoute(m, b.FmRoute);
    b.initialised = false;
}

void SetAllVolumes(Machine& m) {
    for (int c = 0; c < LogicalChannels; c++) SetVolume(m, c);
}

// The voices fall silent too, so that a card without a mixer chip is muted.
void Pause(Machine& m) {
    Awe32Backend& b = Backend(m);
    if (!b.initialised) return;
    b.output.SoundRunning = false;
    SetFmLine(m, 0);
    SetAllVolumes(m);
    SilenceFmRoute(m, b.FmRoute);
}

// Channels written while silent kept silent volumes; they are applied again.
void Resume(Machine& m) {
    Awe32Backend& b = Backend(m);
    if (!b.initialised || !b.output.SoundOn) return;
    b.output.SoundRunning = true;
    SetFmLine(m, FullVolume);
    for (int c = 0; c < LogicalChannels; c++)
        if (b.channels[c].enabled) Apply(m, c);
}

void StepVolume(Machine& m, int step) {
    Awe32Backend& b = Backend(m);
    if (b.initialised && b.mixer.present && StepMasterVolume(m, step)) SetMixerMaster(m, b.mixer);
}

void VolumeDown(Machine& m) {
    StepVolume(m, -1);
}

void VolumeUp(Machine& m) {
    StepVolume(m, +1);
}

constexpr auto ToggleMute = ToggleMuteThrough<Awe32Backend, Backend, Pause, Resume>;
using Ops = ModelBackendOps<Awe32Backend, Backend, Hooks>;

}  // namespace

uint16_t Emu8000Port(const Machine& m) {
    const BlasterSettings& s = m.sound.blaster;
    const uint16_t e = s.emuPort ? s.emuPort : m.options.sound == ExplicitAwe ? DefaultEmuPort : 0;
    return s.port != 0 && s.type > 5 ? e : 0;
}

uint16_t AwePitch(uint16_t period) {
    return PitchTable()[period & 0x0FFF];
}

int AwePitchAttenuation(int index) {
    return PitchAttenuation[size_t(index < 0 ? 0 : index > 4096 ? 4096 : index)];
}

// Low notes sit at position 200, notes near 440 Hz at 0 and high ones at
// 255; -stereo moves each voice that far from the middle. Where the position
// is negative (pitches 28289 to 30335) the pan stops at the side.
uint8_t AwePan(int pitch, int stereo) {
    const int64_t s = stereo < 0 ? 0 : stereo > 100 ? 100 : stereo;
    const int64_t p = pitch;
    int64_t b;
    if (p <= 18167) b = 200;
    else if (p <= 28288) b = 200 - (200 * p - 3633400) / 12169;
    else if (p <= 40000) b = (p - 30336) * 255 / 9664;
    else b = 255;
    const int64_t pan = 128 + (128 - b) * s / 100;
    return uint8_t(pan < 0 ? 0 : pan > 255 ? 255 : pan);
}

const SoundDriver Awe32Driver = {Init,          Shutdown,      Resume,        Pause,
                                 ToggleMute,    Ops::WritePsg, Ops::WriteScc, Ops::WriteFm,
                                 Ops::TimerTick, VolumeDown,   VolumeUp,      Ops::SetClick};
