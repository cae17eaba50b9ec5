// SPDX-License-Identifier: GPL-3.0-or-later
// The Gravis Ultrasound back-end's operation table: the card found, sized
// and loaded, and the logical channels played on its voices.
#include "sound/gus_backend.h"

#include <array>
#include <cstdlib>

#include "machine/machine.h"
#include "platform/platform.h"
#include "sound/fm_route.h"
#include "sound/model_backend.h"
#include "sound/point_table.h"
#include "sound/sample_bank.h"

namespace {

constexpr const char* DefaultUltrasnd = "240,1,1,5,5";
constexpr int32_t EnvelopeCap = 0xF0000;
constexpr int32_t HighestFrequency = 2200000;
constexpr int32_t BandTops[3] = {26163, 83061, 166122};
constexpr int32_t NoiseBasePitch = 12429, SccBasePitch = 1375, ToneBasePitch = 220;
constexpr int64_t RecordingRateOver100 = 441;
constexpr int FirstNoiseVoice = 12, FirstSccVoice = 15;
constexpr int ToneOffset = 256, NoiseOffset = 384;
constexpr uint32_t SccBufferBytes = 128, FirstSampleAddress = 640;
constexpr int SmallestMemoryKb = 256, LargestMemoryKb = 1023;
constexpr int ShutdownVoices = 14;
constexpr int BlocksPerSecond = 120;

// The attenuation at these periods; it falls in straight lines between them.
constexpr TablePoint AttenuationPoints[] = {
    {0, 384},   {83, 384},  {90, 368},   {100, 346},  {128, 298},  {200, 226},  {256, 192}, {400, 141},
    {500, 119}, {800, 81},  {1000, 66},  {1500, 42},  {2000, 28},  {3000, 11},  {4000, 1},  {4095, 0}};
constexpr auto PitchAttenuation = StraightLinesThrough<uint16_t, 4096>(AttenuationPoints);

GusBackend& Backend(Machine& m) {
    return m.sound.gus;
}

GusCard* Card(Machine& m) {
    return m.platform && m.platform->soundDevices ? &m.platform->soundDevices->gus : nullptr;
}

bool IsNoise(int c) {
    return c >= FirstNoiseChannel && c < FirstSccChannel;
}

int VoiceOffset(int voice) {
    return voice < FirstNoiseVoice ? ToneOffset : voice < FirstSccVoice ? NoiseOffset : 0;
}

int LevelValue(int w) {
    if (w < 0) {
        const int x = -1 - w;
        return 2175 + 64 * (x > 30 ? 30 : x);
    }
    const int v = w & 0x0F;
    return v == 0 ? 0 : 4095 - (15 - v) * 256 / 3;
}

void SetVoiceRate(Machine& m, int voice, int32_t f100, int32_t pitch) {
    GusCard* card = Card(m);
    if (!card) return;
    const int64_t rate = f100 * RecordingRateOver100 / pitch;
    const int64_t control = (1024 * rate / Backend(m).outputRate) & ~int64_t(1);
    GusSetFrequency(*card, voice, uint16_t(control > 0xFFFE ? 0xFFFE : control));
}

void WriteVolume(Machine& m, int voice, int level) {
    if (GusCard* card = Card(m)) GusSetVolume(*card, voice, uint16_t(level << 4));
}

void SetVolume(Machine& m, int c) {
    GusBackend& g = Backend(m);
    const GusChannel& ch = g.channels[c];
    int level = ch.level;
    if (!g.output.SoundOn || !g.output.SoundRunning || !ch.enabled || ch.outOfRange ||
        m.sound.MasterVolume == 0)
        level = 0;
    level -= (15 - m.sound.MasterVolume) * 256 / 3;
    level -= VoiceOffset(ch.voice);
    if (!IsNoise(c)) level -= PitchAttenuation[(c >= FirstSccChannel ? ch.period / 2 : ch.period) & 0x0FFF];
    WriteVolume(m, ch.voice, level > 0 ? level : 0);
}

int BandFor(int32_t f100) {
    int band = 0;
    while (band < 3 && f100 > BandTops[band]) band++;
    return band;
}

// All four band voices of a tone keep running; only the current one is heard.
void SetFrequency(Machine& m, int c, int32_t f100) {
    GusChannel& ch = Backend(m).channels[c];
    if (f100 > HighestFrequency) f100 = HighestFrequency;
    if (c >= FirstNoiseChannel) {
        SetVoiceRate(m, ch.voice, f100, IsNoise(c) ? NoiseBasePitch : SccBasePitch);
        return;
    }
    for (int k = 0; k < 4; k++) SetVoiceRate(m, 4 * c + k, f100, ToneBasePitch << k);
    const int voice = 4 * c + BandFor(f100);
    if (voice == ch.voice) return;
    WriteVolume(m, ch.voice, 0);
    ch.voice = voice;
}

void Apply(Machine& m, int c) {
    GusBackend& g = Backend(m);
    GusChannel& ch = g.channels[c];
    if (!g.output.SoundOn) return;
    ch.outOfRange = !IsNoise(c) && (ch.f100 == 0 || ch.f100 > HighestFrequency);
    SetFrequency(m, c, ch.f100);
    SetVolume(m, c);
}

void SetPeriod(Machine& m, int c, uint16_t period) {
    GusChannel& ch = Backend(m).channels[c];
    ch.period = period;
    ch.f100 = ChannelFrequency100(period);
    if (ch.enabled) Apply(m, c);
}

void SetLevel(Machine& m, int c, int w) {
    Backend(m).channels[c].level = LevelValue(w);
    SetVolume(m, c);
}

void SetEnabled(Machine& m, int c, bool on) {
    GusChannel& ch = Backend(m).channels[c];
    if (ch.enabled == on) return;
    ch.enabled = on;
    if (on) Apply(m, c);
    else WriteVolume(m, ch.voice, 0);
}

void SetWave(Machine& m, int w, int i, uint8_t value) {
    GusCard* card = Card(m);
    if (!card || w < 0 || w >= 5) return;
    const uint32_t base = SccBufferBytes * uint32_t(w), index = uint32_t(i & 31);
    for (uint32_t at : {base + 2 * index, base + 2 * (index + 32)}) {
        GusPoke(*card, at, 0x00);
        GusPoke(*card, at + 1, value);
    }
}

constexpr ChannelHooks Hooks = {SetPeriod, SetLevel, SetEnabled, SetWave};

// Memory answers at 0 and 1 as written; it is sized in 1 KB steps.
bool MemoryAnswers(GusCard& card) {
    const uint8_t saved0 = GusPeek(card, 0), saved1 = GusPeek(card, 1);
    GusPoke(card, 0, 0xAA);
    GusPoke(card, 1, 0x55);
    const bool ok = GusPeek(card, 0) == 0xAA && GusPeek(card, 1) == 0x55;
    GusPoke(card, 0, saved0);
    GusPoke(card, 1, saved1);
    return ok;
}

int MemoryKb(GusCard& card) {
    int kb = 1;
    for (; kb <= LargestMemoryKb; kb++) {
        const uint32_t at = uint32_t(kb) * 1024;
        const uint8_t saved = GusPeek(card, at);
        GusPoke(card, at, 0xAA);
        const bool ok = GusPeek(card, at) == 0xAA && GusPeek(card, 0) != 0xAA;
        GusPoke(card, at, saved);
        if (!ok) break;
    }
    return kb;
}

void PokeSample(GusCard& card, uint32_t at, int16_t s) {
    GusPoke(card, at, uint8_t(s & 0xFF));
    GusPoke(card, at + 1, uint8_t((s >> 8) & 0xFF));
}

// SCC buffers start as a square wave; tones use recordings 1-4, noise 5.
void Upload(GusCard& card) {
    for (uint32_t w = 0; w < 5; w++)
        for (uint32_t i = 0; i < 64; i++) PokeSample(card, SccBufferBytes * w + 2 * i, (i & 16) ? -32767 : 32767);
    for (int s = 1; s < SampleBankSize; s++)
        for (int i = 0; i < SampleBank[s].length; i++)
            PokeSample(card, GusSampleAddress(s) + 2 * uint32_t(i), SampleBank[s].data[i]);
}

void StartRecordedLoop(GusCard& card, int voice, int sample) {
    const RecordedSample& s = SampleBank[sample];
    const uint32_t at = GusSampleAddress(sample);
    GusStartLoop(card, voice, at + 2 * uint32_t(s.loopStart), at + 2 * uint32_t(s.loopEnd));
}

void StartVoices(Machine& m, GusCard& card) {
    GusBackend& g = Backend(m);
    for (int v = 0; v < GusActiveVoices; v++) {
        GusSetFrequency(card, v, 0);
        GusSetVolume(card, v, 0);
    }
    Upload(card);
    for (int c = 0; c < 3; c++)
        for (int k = 0; k < 4; k++) StartRecordedLoop(card, 4 * c + k, k + 1);
    for (int v = FirstNoiseVoice; v < FirstSccVoice; v++) StartRecordedLoop(card, v, NoiseSample);
    for (int k = 0; k < 5; k++)
        GusStartLoop(card, FirstSccVoice + k, SccBufferBytes * uint32_t(k), SccBufferBytes * uint32_t(k) + 64);
    for (int c = 0; c < LogicalChannels; c++) {
        g.channels[c] = GusChannel{};
        g.channels[c].voice = c < 3 ? 4 * c : c + FirstNoiseVoice - FirstNoiseChannel;
    }
}

void RenderCard(Machine& m, int32_t* acc, int n) {
    if (GusCard* card = Card(m)) GusRender(*card, acc, n, 1 << AccumulatorShift);
}

int Init(Machine& m, int flags) {
    GusBackend& g = Backend(m);
    g = GusBackend{};
    g.sccOn = flags & 1;
    if (m.sound.MasterVolume > 15) m.sound.MasterVolume = 15;
    g.port = UltrasndPort(UltrasndSetting(m));
    GusCard* card = Card(m);
    if (g.port == 0 || !card || !GusAnswersAt(*card, g.port) || !MemoryAnswers(*card)) return 0;
    GusReset(*card, GusActiveVoices);
    if (MemoryKb(*card) < SmallestMemoryKb) return 0;
    g.outputRate = GusOutputRate(GusActiveVoices);
    StartVoices(m, *card);
    g.model.envelopeCap = EnvelopeCap;
    g.initialised = true;
    OpenAudioStream(m, g.outputRate, 16, (g.outputRate / BlocksPerSecond) & ~3);
    AddAudioSource(m, RenderCard);
    g.FmRoute = StartFmRoute(m, FmRouteFromFlags(flags));
    return (CardGus << 16) | g.port;
}

void Shutdown(Machine& m) {
    GusBackend& g = Backend(m);
    if (!g.initialised) return;
    if (GusCard* card = Card(m)) {
        for (int v = 0; v < GusVoiceCount; v++) GusSetVolume(*card, v, 0);
        GusReset(*card, ShutdownVoices);
        GusStop(*card);
    }
    StopFmRoute(m, g.FmRoute);
    g.initialised = false;
}

void Pause(Machine& m) {
    GusBackend& g = Backend(m);
    if (!g.initialised) return;
    g.output.SoundRunning = false;
    for (const GusChannel& ch : g.channels) WriteVolume(m, ch.voice, 0);
    SilenceFmRoute(m, g.FmRoute);
}

void Resume(Machine& m) {
    GusBackend& g = Backend(m);
    if (!g.initialised || !g.output.SoundOn) return;
    g.output.SoundRunning = true;
    for (int c = 0; c < LogicalChannels; c++)
        if (g.channels[c].enabled) Apply(m, c);
}

void SetAllVolumes(Machine& m) {
    for (int c = 0; c < LogicalChannels; c++) SetVolume(m, c);
}

void VolumeDown(Machine& m) {
    if (StepMasterVolume(m, -1) && Backend(m).initialised) SetAllVolumes(m);
}

void VolumeUp(Machine& m) {
    if (StepMasterVolume(m, +1) && Backend(m).initialised) SetAllVolumes(m);
}

constexpr auto ToggleMute = ToggleMuteThrough<GusBackend, Backend, Pause, Resume>;
using Ops = ModelBackendOps<GusBackend, Backend, Hooks>;

}  // namespace

uint16_t UltrasndPort(const char* text) {
    if (!text) return 0;
    uint32_t port = 0;
    for (const char* p = text; *p && *p != ','; p++) {
        const char c = *p;
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) break;
        port = (port << 4 | uint32_t(digit)) & 0xFFFFF;
    }
    return uint16_t(port & 0xFFFF);
}

const char* UltrasndSetting(const Machine& m) {
    const char* text = std::getenv("ULTRASND");
    return text ? text : m.options.sound == 4 ? DefaultUltrasnd : nullptr;
}

int GusPitchAttenuation(uint16_t period) {
    return PitchAttenuation[period & 0x0FFF];
}

uint32_t GusSampleAddress(int sample) {
    uint32_t at = FirstSampleAddress;
    for (int s = 1; s < sample && s < SampleBankSize; s++) at += 2 * uint32_t(SampleBank[s].length);
    return at;
}

const SoundDriver GusDriver = {Init,          Shutdown,      Resume,        Pause,
                               ToggleMute,    Ops::WritePsg, Ops::WriteScc, Ops::WriteFm,
                               Ops::TimerTick, VolumeDown,   VolumeUp,      Ops::SetClick};
