// The Sound Blaster back-end's operation table: detection and start of the
// card's output, the mixing of each block, and the mixer chip.
#include "sound/sound_blaster.h"

#include "machine/machine.h"
#include "platform/platform.h"
#include "sound/fm_route.h"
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
constexpr uint16_t Version200 = 0x200, Version300 = 0x300, Version400 = 0x400;
constexpr uint8_t FullVolume = 15;

// Mixer registers saved at start and restored at exit.
constexpr uint8_t Sb16Saved[6] = {0x30, 0x31, 0x32, 0x33, 0x34, 0x35};
constexpr uint8_t ProSaved[3] = {0x22, 0x04, 0x26};

SoundBlasterBackend& Backend(Machine& m) {
    return m.sound.soundBlaster;
}

SoundBlasterCard* Card(Machine& m) {
    return m.platform && m.platform->soundDevices ? &m.platform->soundDevices->soundBlaster : nullptr;
}

int Clamp(int v, int low, int high) {
    return v < low ? low : v > high ? high : v;
}

void MixerWrite(Machine& m, uint8_t reg, uint8_t value) {
    SoundBlasterCard* card = Card(m);
    if (card && Backend(m).mixerChip) SbMixerWrite(*card, reg, value);
}

// A volume of the mixer chip: two registers (left, right) on a Sound Blaster
// 16, one register of two nibbles on a Pro.
struct MixerVolume {
    uint8_t left16, right16;
    uint8_t pro;
    bool proLeftHigh;
};
constexpr MixerVolume MasterRegs = {0x30, 0x31, 0x22, true};
constexpr MixerVolume VoiceRegs = {0x32, 0x33, 0x04, true};
constexpr MixerVolume FmRegs = {0x34, 0x35, 0x26, false};

void SetMixerVolume(Machine& m, const MixerVolume& regs, uint8_t left, uint8_t right) {
    if (Backend(m).sixteenBit) {
        MixerWrite(m, regs.left16, uint8_t(left << 4));
        MixerWrite(m, regs.right16, uint8_t(right << 4));
    } else {
        const uint8_t high = regs.proLeftHigh ? left : right, low = regs.proLeftHigh ? right : left;
        MixerWrite(m, regs.pro, uint8_t((high << 4) | low));
    }
}

void SetMasterVolume(Machine& m) {
    SetMixerVolume(m, MasterRegs, m.sound.MasterVolume, m.sound.MasterVolume);
}

void SaveMixer(Machine& m) {
    SoundBlasterBackend& sb = Backend(m);
    SoundBlasterCard* card = Card(m);
    if (!card || !sb.mixerChip) return;
    const uint8_t* regs = sb.sixteenBit ? Sb16Saved : ProSaved;
    const int count = sb.sixteenBit ? 6 : 3;
    for (int i = 0; i < count; i++) sb.savedMixer[i] = SbMixerRead(*card, regs[i]);
}

void RestoreMixer(Machine& m) {
    SoundBlasterBackend& sb = Backend(m);
    const uint8_t* regs = sb.sixteenBit ? Sb16Saved : ProSaved;
    const int count = sb.sixteenBit ? 6 : 3;
    for (int i = 0; i < count; i++) MixerWrite(m, regs[i], sb.savedMixer[i]);
}

// One block of the card's looping output: the voices are mixed, played
// through the mixer chip's gain, and the envelope takes its step.
void MixBlock(Machine& m, int32_t* acc, int n) {
    SoundBlasterBackend& sb = Backend(m);
    if (!sb.initialised) return;
    UpdateVoiceSteps(sb.voices, WaveVoices, sb.outputRate);
    MixVoices(sb.voices, WaveVoices, sb.mix, n, sb.interpolate);
    SoundBlasterCard* card = Card(m);
    const int64_t gain = card ? SbVoiceGain(*card) : 0;
    for (int j = 0; j < n; j++) acc[j] += int32_t((sb.mix[j] * gain) >> 16);
    ModelEnvelopeStep(m, sb.model, BlasterHooks);
}

// Resets the DSP at the BLASTER port and reads its version: 2.00 at least;
// 3.00 brings the mixer chip, 4.00 16-bit output.
bool Detect(Machine& m, SoundBlasterCard& card) {
    SoundBlasterBackend& sb = Backend(m);
    sb.port = m.sound.blaster.port;
    if (sb.port == 0 || !SbResetDsp(card, sb.port)) return false;
    const int version = SbDspVersion(card);
    if (version < Version200) return false;
    sb.mixerChip = version >= Version300;
    sb.sixteenBit = version >= Version400;
    return true;
}

bool StartOutput(Machine& m, const SoundQuality& quality) {
    SoundBlasterBackend& sb = Backend(m);
    SoundBlasterCard* card = Card(m);
    if (!card || !Detect(m, *card)) return false;
    const int rate = Clamp(quality.rate, LowestRate, HighestRate);
    sb.blocksPerSecond = Clamp(quality.blocksPerSecond, FewestBlocks, MostBlocks);
    sb.interpolate = quality.interpolate;
    const int divisor = 1000000 / rate;
    const int timeConstant = 256 - divisor;
    sb.outputRate = 1000000 / divisor;
    if (sb.sixteenBit) SbSetRate(*card, sb.outputRate);
    else SbSetTimeConstant(*card, uint8_t(timeConstant));
    const int block = (sb.outputRate / sb.blocksPerSecond + 3) & ~3;
    sb.blockLength = block < MaxBlockLength ? block : MaxBlockLength;
    SbSpeaker(*card, true);
    SbStartOutput(*card, sb.blockLength, sb.sixteenBit, timeConstant > 211);
    OpenAudioStream(m, sb.outputRate, sb.sixteenBit ? 16 : 8, sb.blockLength);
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
    SaveMixer(m);
    SetMixerVolume(m, FmRegs, FullVolume, FullVolume);
    SetMixerVolume(m, VoiceRegs, FullVolume, FullVolume);
    SetMasterVolume(m);
    SetUpVoices(sb);
    sb.model.envelopeCap = EnvelopeCap;
    sb.model.envelopeStepsPerSecond = sb.blocksPerSecond;
    sb.initialised = true;
    sb.FmRoute = StartFmRoute(m, FmRouteFromFlags(flags));
    const int type = sb.sixteenBit ? CardSb16 : sb.mixerChip ? CardSbPro : CardSb20;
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
    RestoreMixer(m);
    sb.initialised = false;
}

void Pause(Machine& m) {
    SoundBlasterBackend& sb = Backend(m);
    if (!sb.initialised) return;
    sb.output.SoundRunning = false;
    SilenceFmRoute(m, sb.FmRoute);
    SetMixerVolume(m, FmRegs, 0, 0);
    SetMixerVolume(m, VoiceRegs, 0, 0);
}

// Channels written while muted kept silent volumes and old frequencies;
// they are applied again, so a note held across the mute is heard after it.
void Resume(Machine& m) {
    SoundBlasterBackend& sb = Backend(m);
    if (!sb.initialised || !sb.output.SoundOn) return;
    sb.output.SoundRunning = true;
    SetMixerVolume(m, FmRegs, FullVolume, FullVolume);
    SetMixerVolume(m, VoiceRegs, FullVolume, FullVolume);
    for (int c = 0; c < LogicalChannels; c++)
        if (sb.channels[c].enabled) ApplyBlasterChannel(m, c);
}

void ToggleMute(Machine& m) {
    SoundBlasterBackend& sb = Backend(m);
    if (!sb.initialised) return;
    sb.output.SoundOn = !sb.output.SoundOn;
    if (sb.output.SoundOn) Resume(m);
    else Pause(m);
}

// The envelope steps once per mixed block instead.
void TimerTick(Machine&) {}

void VolumeDown(Machine& m) {
    if (StepMasterVolume(m, -1)) SetMasterVolume(m);
}

void VolumeUp(Machine& m) {
    if (StepMasterVolume(m, +1)) SetMasterVolume(m);
}

using Ops = ModelBackendOps<SoundBlasterBackend, Backend, BlasterHooks>;

}  // namespace

const SoundDriver SoundBlasterDriver = {Init,       Shutdown,      Resume,        Pause,
                                        ToggleMute, Ops::WritePsg, Ops::WriteScc, Ops::WriteFm,
                                        TimerTick,  VolumeDown,    VolumeUp,      Ops::SetClick};

SoundQuality QualityFor(int& soundquality) {
    if (soundquality < 1 || soundquality > 5) soundquality = DefaultQuality;
    return QualityTable[soundquality];
}
