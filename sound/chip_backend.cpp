// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/chip_backend.h"
#include "sound/chip_lanes.h"

#include <algorithm>

#include "machine/machine.h"
#include "platform/platform.h"
#include "sound/chip_engine.h"
#include "sound/fm_route.h"
#include "sound/model_backend.h"

namespace {

constexpr float PsgSquare = 0.4f * 32767;   // a volume-15 square swings 40 % of full scale
// A full SCC square (7Fh / 80h) at volume 15 is 127.5 x 15 either side.
constexpr float SccSquare = 127.5f * 15;
// The PSG square's RMS is half its swing.
constexpr float SccLevel = PsgSquare / 2 * 0.8035f / SccSquare;   // -1.9 dB

ChipBackend& Backend(Machine& m) {
    return m.sound.chips;
}

PcSoundDevices* Devices(Machine& m) {
    return m.platform ? m.platform->soundDevices : nullptr;
}

void GeneratePsg(Machine& m, float* out, int n) { PsgGenerate(m.sound.psg, out, n); }
void SkipPsg(Machine& m, uint64_t n) { PsgSkip(m.sound.psg, n); }
void GenerateScc(Machine& m, float* out, int n) { SccGenerate(m.sound.scc, out, n); }
void SkipScc(Machine& m, uint64_t n) { SccSkip(m.sound.scc, n); }

// The YM2413 renders into whole numbers a block at a time.
constexpr int Ym2413Block = 256;

// The next k samples (k up to a block) into block.
void RenderYm2413(Machine& m, int32_t* block, int k) {
    std::fill(block, block + k, 0);
    Ym2413Render(m.sound.ym2413, block, k, 1);
}

void GenerateYm2413(Machine& m, float* out, int n) {
    int32_t block[Ym2413Block];
    for (int done = 0; done < n;) {
        const int k = std::min(n - done, Ym2413Block);
        RenderYm2413(m, block, k);
        std::copy(block, block + k, out + done);
        done += k;
    }
}

// Unheard, the chip runs all the same and its output is dropped, so that its
// envelopes, LFOs and noise are where they would be; a channel at rest costs
// next to nothing.
void SkipYm2413(Machine& m, uint64_t n) {
    int32_t block[Ym2413Block];
    for (; n > 0;) {
        const int k = int(std::min<uint64_t>(n, Ym2413Block));
        RenderYm2413(m, block, k);
        n -= uint64_t(k);
    }
}

void GenerateOpl(Machine& m, float* out, int n) {
    if (PcSoundDevices* d = Devices(m)) OplGenerate(d->opl, out, n);
    else std::fill(out, out + n, 0.0f);
}

void GenerateMidi(Machine& m, float* out, int n) {
    if (PcSoundDevices* d = Devices(m)) MpuGenerate(d->mpu, out, n);
    else std::fill(out, out + n, 0.0f);
}

// The OPL and the MIDI synthesiser are the PC's devices, which the MSX
// program cannot read: time nobody hears need not pass for them.
void NothingToSkip(Machine&, uint64_t) {}

const ChipSynth PsgSynth = {"PSG", PsgSampleClock, PsgSampleDivider, GeneratePsg, SkipPsg};
const ChipSynth SccSynth = {"SCC", SccSampleClock, SccSampleDivider, GenerateScc, SkipScc};
const ChipSynth Ym2413Synth = {"YM2413", Ym2413Clock, Ym2413ClocksPerSample, GenerateYm2413, SkipYm2413};
const ChipSynth OplSynth = {"OPL", OplNativeClock, OplNativeDivider, GenerateOpl, NothingToSkip};

// The synthesiser plays at the stream's rate; its ChipSynth is made at start.
ChipSynth MidiSynthAt(int rate) {
    return {"MIDI", uint32_t(rate), 1, GenerateMidi, NothingToSkip};
}
const ChipSynth MidiSynths[2] = {MidiSynthAt(ChipEngineRates[0]), MidiSynthAt(ChipEngineRates[1])};

const ChipSynth& MidiSynthFor(int rate) {
    return MidiSynths[rate == ChipEngineRates[1] ? 1 : 0];
}

void StartYm2413(Machine& m) {
    ChipBackend& b = Backend(m);
    Ym2413Reset(m.sound.ym2413);
    b.ym2413Lane = AddChipLane(m, Ym2413Synth, EngineLevels.ym2413);
    b.FmRoute = b.ym2413Lane >= 0 ? FmOnChip : FmOff;
}

void StartFm(Machine& m, int route) {
    ChipBackend& b = Backend(m);
    if (route == FmOnChip) {
        StartYm2413(m);
        return;
    }
    b.FmRoute = StartFmMappings(m, route, m.sound.stream.rate);
    if (b.FmRoute & FmOnOpl) {
        if (PcSoundDevices* d = Devices(m)) OplStartNative(d->opl);
        b.oplLane = AddChipLane(m, OplSynth, EngineLevels.opl);
    }
    if (b.FmRoute & FmOnMidi) b.midiLane = AddChipLane(m, MidiSynthFor(m.sound.stream.rate), EngineLevels.midi);
}

int Init(Machine& m, int flags) {
    ChipBackend& b = Backend(m);
    b = ChipBackend{};
    b.sccOn = flags & 1;
    if (m.sound.MasterVolume > 15) m.sound.MasterVolume = 15;
    OpenAudioStream(m, ChipEngineRate(m.options.soundrate), 16, ChipEngineBlock);
    StartChipEngine(m);
    PsgReset(m.sound.psg, m.options.psg == 1 ? PsgType::Ay8910 : PsgType::Ym2149);
    SccReset(m.sound.scc);
    b.psgLane = AddChipLane(m, PsgSynth, EngineLevels.psg);
    if (b.psgLane < 0) {
        StopChipEngine(m);
        return 0;
    }
    StartFm(m, (flags & FmChipFlag) ? FmOnChip : FmRouteFromFlags(flags));
    b.initialised = true;
    return 1;
}

void Shutdown(Machine& m) {
    ChipBackend& b = Backend(m);
    if (!b.initialised) return;
    StopFmRoute(m, b.FmRoute);
    StopChipEngine(m);
    b.initialised = false;
}

void Pause(Machine& m) {
    ChipBackend& b = Backend(m);
    if (!b.initialised) return;
    b.output.SoundRunning = false;
    m.sound.engine.silenced = true;
    SilenceFmRoute(m, b.FmRoute);
}

void Resume(Machine& m) {
    ChipBackend& b = Backend(m);
    if (!b.initialised || !b.output.SoundOn) return;
    b.output.SoundRunning = true;
    m.sound.engine.silenced = false;
}

void WritePsg(Machine& m, uint8_t reg, uint8_t value) {
    ChipBackend& b = Backend(m);
    if (!b.initialised || reg > 13) return;
    CatchUpChip(m, b.psgLane);
    PsgWrite(m.sound.psg, reg, value);
}

void WriteScc(Machine& m, uint8_t reg, uint8_t value) {
    ChipBackend& b = Backend(m);
    if (!b.initialised || !b.sccOn) return;
    if (b.sccLane < 0) AttachSccLane(m);
    CatchUpChip(m, b.sccLane);
    SccWrite(m.sound.scc, reg, value);
}

void WriteFm(Machine& m, uint8_t reg, uint8_t value) {
    ChipBackend& b = Backend(m);
    if (!b.initialised) return;
    if (b.FmRoute == FmOnChip) {
        CatchUpChip(m, b.ym2413Lane);
        Ym2413Write(m.sound.ym2413, reg, value);
        return;
    }
    CatchUpChip(m, b.oplLane);
    CatchUpChip(m, b.midiLane);
    WriteFmRoute(m, b.FmRoute, reg, value);
}

// The envelope is the PSG's own.
void TimerTick(Machine&) {}

void VolumeDown(Machine& m) {
    StepMasterVolume(m, -1);
}

void VolumeUp(Machine& m) {
    StepMasterVolume(m, +1);
}

void SetClick(Machine& m, int bit) {
    ApplyClick(m, Backend(m).output, bit);
}

constexpr auto ToggleMute = ToggleMuteThrough<ChipBackend, Backend, Pause, Resume>;

}  // namespace

// The YM2413's and the OPL's levels are measured: at unity gain their flute
// (instrument 4, volume 0, A4) came out 36.4 and 14.3 dB below the PSG's
// square.
const ChipLevels EngineLevels = {PsgSquare, SccLevel, 30.25f, 2.43f, 1.0f};

const SoundDriver ChipEngineDriver = {Init,    Shutdown, Resume,   Pause,      ToggleMute, WritePsg,
                                      WriteScc, WriteFm, TimerTick, VolumeDown, VolumeUp,  SetClick};

int ChipEngineRate(int soundrate) {
    return soundrate == ChipEngineRates[1] ? ChipEngineRates[1] : ChipEngineRates[0];
}

void AttachSccLane(Machine& m) {
    ChipBackend& b = Backend(m);
    if (b.sccLane < 0) b.sccLane = AddChipLane(m, SccSynth, EngineLevels.scc);
}

bool PrepareLaneResamplers(Machine& m, LaneResamplers& prepared) {
    const ChipEngine& e = m.sound.engine;
    if (!e.running) return true;
    const int lanes = Backend(m).sccLane >= 0 ? e.laneCount - 1 : e.laneCount;
    for (int i = 0; i <= lanes && i < MaxChipLanes; i++) {
        const ChipSynth& synth = i < lanes ? *e.lanes[i].synth : SccSynth;
        if (!OpenResampler(prepared.lanes[i], double(synth.clock) / synth.divider, e.rate)) return false;
    }
    return true;
}

void SetSccLane(Machine& m, bool present) {
    ChipBackend& b = Backend(m);
    if (present && b.sccLane < 0) b.sccLane = AddLoadedChipLane(m, SccSynth, EngineLevels.scc);
    if (!present && b.sccLane >= 0) {
        RemoveLastChipLane(m);
        b.sccLane = -1;
    }
}

void AdoptLaneResamplers(Machine& m, LaneResamplers& prepared) {
    ChipEngine& e = m.sound.engine;
    for (int i = 0; i < e.laneCount; i++) SwapResamplers(e.lanes[i].resampler, prepared.lanes[i]);
}
