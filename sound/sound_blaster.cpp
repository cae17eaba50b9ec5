// SPDX-License-Identifier: GPL-3.0-or-later
// The Sound Blaster back-end's operation table: detection and start of the
// card's output, the mixing of each block, and the mixer chip.
#include "sound/sound_blaster.h"

#include "machine/machine.h"
#include "platform/platform.h"
#include "sound/fm_route.h"
#include "sound/mixer_chip.h"
#include "sound/model_backend.h"
#include "sound/sample_bank.h"

namespace {

constexpr SoundQuality QualityTable[6] = {
    {0, 0, false},            // not a row: out-of-range values select row 3
    {11025, 100, false}, {16000, 110, false}, {22050, 120, false},
    {32000, 130, false}, {44100, 140, true},
};
constexpr int DefaultQuality = 3;
constexpr int LowestRate = 4000, HighestRate = 44100;
constexpr int FewestBlocks = 5, MostBlocks = 500;
constexpr int32_t EnvelopeCap = 0xF0000;
constexpr int FirstNoiseVoice = 15, FirstSccVoice = 18;
constexpr int SccBasePitchVoices = 5;
constexpr uint8_t FullVolume = 15;

SoundBlasterBackend& Backend(Machine& m) {
    return m.sound.soundBlaster;
}

SoundBlasterCard* Card(Machine& m) {
    return m.platform && m.platform->soundDevices ? &m.platform->soundDevices->soundBlaster : nullptr;
}

int Clamp(int v, int low, int high) {
    return v < low ? low : v > high ? high : v;
}

// The FM chip's and the digitised voice's lines, both sides.
void SetLineVolumes(Machine& m, uint8_t level) {
    const MixerChip& chip = Backend(m).mixer;
    SetMixerVolume(m, chip, MixerLine::Fm, level, level);
    SetMixerVolume(m, chip, MixerLine::Voice, level, level);
}

// One block of the card's looping output: the voices are mixed, played
// through the mixer chip's gain, and the envelope takes its step. When the
// block goes nowhere the voices only move on.
void MixBlock(Machine& m, int32_t* acc, int n) {
    SoundBlasterBackend& sb = Backend(m);
    if (!sb.initialised) return;
    UpdateVoiceSteps(sb.voices, WaveVoices, sb.outputRate);
    if (m.sound.stream.toHost) {
        MixVoices(sb.voices, WaveVoices, sb.mix, n, sb.interpolate);
        SoundBlasterCard* card = Card(m);
        const int64_t gain = card ? SbVoiceGain(*card) : 0;
        for (int j = 0; j < n; j++) acc[j] += int32_t((sb.mix[j] * gain) >> 16);
    } else {
        SkipVoices(sb.voices, WaveVoices, n);
    }
    ModelEnvelopeStep(m, sb.model, BlasterHooks);
}

bool StartOutput(Machine& m, const SoundQuality& quality) {
    SoundBlasterBackend& sb = Backend(m);
    SoundBlasterCard* card = Card(m);
    sb.port = m.sound.blaster.port;
    if (!card || !DetectSoundBlaster(m, sb.port, sb.mixer)) return false;
    const int rate = Clamp(quality.rate, LowestRate, HighestRate);
    sb.blocksPerSecond = Clamp(quality.blocksPerSecond, FewestBlocks, MostBlocks);
    sb.interpolate = quality.interpolate;
    const int divisor = 1000000 / rate;
    const int timeConstant = 256 - divisor;
    sb.outputRate = 1000000 / divisor;
    if (sb.mixer.sixteenBit) SbSetRate(*card, sb.outputRate);
    else SbSetTimeConstant(*card, uint8_t(timeConstant));
    const int block = (sb.outputRate / sb.blocksPerSecond + 3) & ~3;
    sb.blockLength = block < MaxBlockLength ? block : MaxBlockLength;
    SbSpeaker(*card, true);
    SbStartOutput(*card, sb.blockLength, sb.mixer.sixteenBit, timeConstant > 211);
    OpenAudioStream(m, sb.outputRate, sb.mixer.sixteenBit ? 16 : 8, sb.blockLength);
    AddAudioSource(m, MixBlock);
    return true;
}

void SetUpVoice(WaveVoice& v, const int16_t* loop, int loopLength) {
    v = WaveVoice{};
    v.sample = loop;
    v.loopLength = uint32_t(loopLength);
    v.active = true;
}

void SetUpRecordedVoice(WaveVoice& v, const RecordedSample& s) {
    SetUpVoice(v, s.data + s.loopStart, s.loopEnd - s.loopStart);
}

// Voices 5c+k: tone c in band k; 15-17 the noise on A-C; 18-22 SCC 1-5;
// 23-31 stay silent.
void SetUpVoices(SoundBlasterBackend& sb) {
    for (WaveVoice& v : sb.voices) v = WaveVoice{};
    for (int c = 0; c < 3; c++)
        for (int k = 0; k < Bands; k++) SetUpRecordedVoice(sb.voices[5 * c + k], SampleBank[k]);
    for (int c = 0; c < 3; c++) SetUpRecordedVoice(sb.voices[FirstNoiseVoice + c], SampleBank[NoiseSample]);
    for (int k = 0; k < SccBasePitchVoices; k++)
        SetUpVoice(sb.voices[FirstSccVoice + k], sb.sccWaves[k], SccWaveLength);
    for (int c = 0; c < LogicalChannels; c++) {
        sb.channels[c] = BlasterChannel{};
        sb.channels[c].voice = c < 3 ? 5 * c : c + FirstNoiseVoice - FirstNoiseChannel;
    }
}

int Init(Machine& m, int flags) {
    SoundBlasterBackend& sb = Backend(m);
    sb = SoundBlasterBackend{};
    sb.sccOn = flags & 1;
    if (m.sound.MasterVolume > 15) m.sound.MasterVolume = 15;
    if (!StartOutput(m, QualityFor(m.options.soundquality))) return 0;
    SaveMixer(m, sb.mixer);
    SetLineVolumes(m, FullVolume);
    SetMixerMaster(m, sb.mixer);
    SetUpVoices(sb);
    sb.model.envelopeCap = EnvelopeCap;
    sb.model.envelopeStepsPerSecond = sb.blocksPerSecond;
    sb.initialised = true;
    sb.FmRoute = StartFmRoute(m, FmRouteFromFlags(flags));
    const int type = sb.mixer.sixteenBit ? CardSb16 : sb.mixer.present ? CardSbPro : CardSb20;
    return (type << 16) | sb.port;
}

void Shutdown(Machine& m) {
    SoundBlasterBackend& sb = Backend(m);
    if (!sb.initialised) return;
    for (WaveVoice& v : sb.voices) v.active = false;
    if (SoundBlasterCard* card = Card(m)) {
        SbHalt(*card);
        SbSpeaker(*card, false);
    }
    StopFmRoute(m, sb.FmRoute);
    RestoreMixer(m, sb.mixer);
    sb.initialised = false;
}

void Pause(Machine& m) {
    SoundBlasterBackend& sb = Backend(m);
    if (!sb.initialised) return;
    sb.output.SoundRunning = false;
    SilenceFmRoute(m, sb.FmRoute);
    SetLineVolumes(m, 0);
}

// Channels written while muted kept silent volumes and old frequencies;
// they are applied again, so a note held across the mute is heard after it.
void Resume(Machine& m) {
    SoundBlasterBackend& sb = Backend(m);
    if (!sb.initialised || !sb.output.SoundOn) return;
    sb.output.SoundRunning = true;
    SetLineVolumes(m, FullVolume);
    for (int c = 0; c < LogicalChannels; c++)
        if (sb.channels[c].enabled) ApplyBlasterChannel(m, c);
}

// The envelope steps once per mixed block instead.
void TimerTick(Machine&) {}

void VolumeDown(Machine& m) {
    if (StepMasterVolume(m, -1)) SetMixerMaster(m, Backend(m).mixer);
}

void VolumeUp(Machine& m) {
    if (StepMasterVolume(m, +1)) SetMixerMaster(m, Backend(m).mixer);
}

constexpr auto ToggleMute = ToggleMuteThrough<SoundBlasterBackend, Backend, Pause, Resume>;
using Ops = ModelBackendOps<SoundBlasterBackend, Backend, BlasterHooks>;

}  // namespace

const SoundDriver SoundBlasterDriver = {Init,       Shutdown,      Resume,        Pause,
                                        ToggleMute, Ops::WritePsg, Ops::WriteScc, Ops::WriteFm,
                                        TimerTick,  VolumeDown,    VolumeUp,      Ops::SetClick};

SoundQuality QualityFor(int& soundquality) {
    if (soundquality < 1 || soundquality > 5) soundquality = DefaultQuality;
    return QualityTable[soundquality];
}
