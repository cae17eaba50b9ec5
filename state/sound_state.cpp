// SPDX-License-Identifier: GPL-3.0-or-later
// The sound side: the back-end chosen at start (it must be the same), the
// state of every back-end, the stream's clock and dither, and the PC's sound
// devices the back-ends program. A back-end that was not started stays at
// its reset values and costs only its few bytes.
//
// Two synthesisers are libraries whose inner state cannot be saved: the OPL
// (Nuked OPL3, for the Adlib and the FM-PAC on OPL) and FluidSynth (the FM-PAC
// on MIDI, the AWE32). After a load they start again from the registers the
// state holds: what they play continues, but notes sounding at the save start
// afresh. Everything else continues exactly.
#include "machine/machine.h"
#include "platform/pc_speaker.h"
#include "platform/platform.h"
#include "sound/chip_backend.h"
#include "sound/chip_engine.h"
#include "sound/chip_lanes.h"
#include "sound/psg_chip.h"
#include "sound/resampler.h"
#include "sound/scc_chip.h"
#include "sound/sound.h"
#include "sound/ym2413.h"
#include "state/serializers.h"


constexpr const SoundDriver* Drivers[] = {&SoundBlasterDriver, &PcSpeakerDriver, &AdlibDriver,
                                          &GusDriver, &Awe32Driver, &ChipEngineDriver};

static int DriverIndex(const SoundDriver* d) {
    for (int i = 0; i < int(std::size(Drivers)); i++)
        if (Drivers[i] == d) return i;
    return -1;
}

static void Serialize(StateArchive& a, OutputState& o) {
    a.Field(o.SoundOn);
    a.Field(o.SoundRunning);
    a.Ranged(o.click, -1, 0x80);
}

static void Serialize(StateArchive& a, ChipModel& c) {
    a.Field(c.psg);
    a.Field(c.scc);
    a.Ranged(c.EnvShape, 0, 15);
    a.Field(c.EnvStep);
    a.Field(c.EnvExcess);
    for (uint8_t& active : c.EnvActive) a.Ranged(active, 0, 1);
    a.Field(c.EnvPos);
    a.Field(c.ModelBusy);
    a.Field(c.envelopeCap);
    a.Field(c.envelopeStepsPerSecond);
    a.Field(c.attackStartLevel);
}

static void Serialize(StateArchive& a, MixerChip& c) {
    a.Field(c.present);
    a.Field(c.sixteenBit);
    a.Field(c.saved);
}

// The voice's sample is bound at start and stays; its place in the loop travels.
static void Serialize(StateArchive& a, WaveVoice& v) {
    a.Ranged(v.position, 0, v.loopLength ? v.loopLength - 1 : 0);
    a.Ranged(v.fraction, 0, 0xFFFF);
    a.Field(v.stepInteger);
    a.Ranged(v.stepFraction, 0, 0xFFFF);
    a.Ranged(v.volume, 0, 255);
    a.Field(v.active);
    a.Field(v.rate);
    a.Field(v.cachedRate);
}

static void Serialize(StateArchive& a, BlasterChannel& c) {
    a.Field(c.f100);
    a.Field(c.period);
    a.Ranged(c.voice, 0, WaveVoices - 1);
    a.Field(c.volume);
    a.Field(c.enabled);
    a.Field(c.outOfRange);
}

static void Serialize(StateArchive& a, SoundBlasterBackend& b) {
    a.Field(b.output);
    a.Field(b.mixer);
    a.Field(b.model);
    a.Field(b.voices);
    a.Field(b.channels);
    a.Field(b.sccWaves);
}

static void Serialize(StateArchive& a, SpeakerChannel& c) {
    a.Field(c.frequency);
    a.Field(c.tooHigh);
    a.Field(c.level);
    a.Field(c.enabled);
}

static void Serialize(StateArchive& a, SpeakerBackend& b) {
    a.Field(b.playing);
    a.Field(b.divisor);
    a.Field(b.output);
    a.Field(b.model);
    a.Field(b.channels);
}

static void Serialize(StateArchive& a, AdlibVoice& v) {
    a.Field(v.enabled);
    a.Field(v.silent);
    a.Field(v.keyed);
    a.Field(v.b0);
    a.Field(v.period);
}

static void Serialize(StateArchive& a, AdlibBackend& b) {
    a.Field(b.output);
    a.Field(b.model);
    a.Field(b.voices);
}

static void Serialize(StateArchive& a, GusChannel& c) {
    a.Field(c.period);
    a.Field(c.f100);
    a.Ranged(c.voice, 0, GusVoiceCount - 1);
    a.Field(c.level);
    a.Field(c.enabled);
    a.Field(c.outOfRange);
}

static void Serialize(StateArchive& a, GusBackend& b) {
    a.Field(b.output);
    a.Field(b.model);
    a.Field(b.channels);
}

static void Serialize(StateArchive& a, AweChannel& c) {
    a.Field(c.period);
    a.Field(c.pitch);
    a.Ranged(c.voice, 0, AweVoices - 1);
    a.Field(c.attenuation);
    a.Field(c.enabled);
    a.Field(c.outOfRange);
    a.Field(c.lastPitch);
}

static void Serialize(StateArchive& a, Awe32Backend& b) {
    a.Field(b.chorus);
    a.Field(b.reverb);
    a.Field(b.mixer);
    a.Field(b.output);
    a.Field(b.model);
    a.Field(b.channels);
    a.Field(b.lastAttenuation);
    a.Field(b.loopStart);
}

static void Serialize(StateArchive& a, FmOplState& f) {
    a.Field(f.started);
    a.Field(f.opl3);
    a.Field(f.cacheActive);
    a.Field(f.rhythm);
    a.Field(f.shadow);
    a.Field(f.cache);
    for (int& instrument : f.instrument) a.Ranged(instrument, -1, 15);
    a.Field(f.baseModulator);
    a.Field(f.baseCarrier);
}

static void Serialize(StateArchive& a, FmMidiChannel& c) {
    a.Field(c.index);
    a.Field(c.key);
    a.Field(c.note);
    a.Field(c.bend);
    a.Field(c.volume);
    a.Field(c.program);
}

static void Serialize(StateArchive& a, FmMidiState& f) {
    a.Field(f.started);
    a.Field(f.shadow);
    a.Field(f.rhythm);
    a.Field(f.drums);
    a.Field(f.channels);
}

// The time since the last block is less than a block: a block is made as
// soon as its time is complete.
static void Serialize(StateArchive& a, AudioStream& s) {
    a.Expect(uint64_t(s.rate), "the state has another sound output rate");
    a.Expect(uint64_t(s.blockLength), "the state has another sound block length");
    if (s.blockTime > 0) a.Ranged(s.elapsed, 0, (long long)(s.blockTime - 1));
    else a.Field(s.elapsed);
    a.Field(s.ditherSeed);
    a.Field(s.blocks);
}

static void Serialize(StateArchive& a, SoundBlasterCard& c) {
    a.Field(c.dspReady);
    a.Field(c.speakerOn);
    a.Field(c.running);
    a.Field(c.sixteenBit);
    a.Field(c.highSpeed);
    a.Field(c.rate);
    a.Field(c.blockLength);
    a.Field(c.mixer);
}

static void Serialize(StateArchive& a, PcSpeaker& s) {
    a.Field(s.port61);
    a.Ranged(s.divisor, 1, 65536);
    // The rate the host renders at: time is counted in its units.
    a.Expect(uint64_t(s.rate), "the state has another sound output rate");
    a.Field(s.time);
    a.Field(s.waveStart);
    a.Ranged(s.beepDivisor, 1, PitClock);
    a.Field(s.beepStart);
    a.Field(s.beepEnd);
    // Bounded as the speaker makes them: a value beyond overflowed the mix.
    a.Ranged(s.lastCone, 0, SpeakerConeAmplitude);
    a.Ranged(s.filtered, -SpeakerConeAmplitude, SpeakerConeAmplitude);
    a.Ranged(s.alpha, 0, SpeakerFilterOne);
    a.Field(s.highByteNext);
    a.Field(s.lowByte);
}

static void Serialize(StateArchive& a, OplTimer& t) {
    a.Field(t.value);
    a.Field(t.running);
    a.Field(t.masked);
    a.Field(t.flag);
    a.Field(t.startNs);
}

static void Serialize(StateArchive& a, OplChip& c) {
    a.Expect(uint64_t(c.type), "the state has another OPL chip");
    a.Field(c.index);
    a.Field(c.timers);
    a.Field(c.nowNs);
    a.Field(c.renderRemainder);
    uint8_t* registers = OplRegisterFile(c);
    a.Expect(registers != nullptr, "the state has another OPL chip");
    if (registers) a.Bytes(registers, OplRegisterCount);
}

static void Serialize(StateArchive& a, Mpu401& mpu) {
    a.Field(mpu.uart);
    a.Field(mpu.acknowledge);
    a.Field(mpu.parser.running);
    a.Field(mpu.parser.data);
    a.Ranged(mpu.parser.count, 0, 2);
    a.Field(mpu.parser.sysex);
}

// A looping voice covers at least one sample, as the card starts it: the
// loop's length divides its position.
static void Serialize(StateArchive& a, GusVoice& v) {
    const uint8_t mode = a.Value(v.mode);
    a.Field(v.frequency);
    a.Field(v.volume);
    const uint32_t start = a.Value(v.loopStart);
    const uint32_t end = a.Value(v.loopEnd);
    a.Field(v.position);
    if (a.Saving()) return;
    if (start >= GusMemoryBytes || end >= GusMemoryBytes) {
        a.Fail("a value out of its range");
    } else if (mode == GusLooping16Bit && end < start + 2) {
        a.Fail("a Gravis Ultrasound voice that loops over no sample");
    } else if (a.Loading()) {
        v.mode = mode;
        v.loopStart = start;
        v.loopEnd = end;
    }
}

static void Serialize(StateArchive& a, GusCard& g) {
    a.Ranged(g.activeVoices, 14, GusVoiceCount);
    a.Field(g.running);
    a.Expect(g.memory.size(), "the state has another Gravis Ultrasound");
    if (!g.memory.empty()) a.Sparse(g.memory.data(), g.memory.size());
    a.Field(g.voices);
}

static void Serialize(StateArchive& a, EmuVoice& v) {
    a.Field(v.ptrx);
    a.Field(v.psst);
    a.Field(v.csl);
    a.Field(v.ccca);
    a.Field(v.ip);
    a.Field(v.ifatn);
    a.Field(v.dcysus);
    a.Field(v.changed);
}

static void Serialize(StateArchive& a, Emu8000& e) {
    a.Field(e.readAddress);
    a.Field(e.writeAddress);
    a.Expect(e.memory.size(), "the state has another AWE32");
    if (!e.memory.empty()) a.Sparse(e.memory.data(), e.memory.size() * sizeof e.memory[0]);
    a.Field(e.voices);
}

// The MSX's own chips (-sound 6), stepped at their own rates.
static void Serialize(StateArchive& a, PsgChip& p) {
    a.Expect(uint64_t(p.type), "the state has another PSG");
    a.Field(p.regs);
    a.Field(p.toneCount);
    for (uint8_t& out : p.toneOut) a.Ranged(out, 0, 1);
    a.Ranged(p.noisePhase, 0, 1);
    a.Field(p.noiseCount);
    a.Ranged(p.noise, 0, 0x1FFFF);
    a.Field(p.envCount);
    a.Ranged(p.envStep, 0, p.type == PsgType::Ay8910 ? 15 : 31);
    a.Field(p.envAttack);
    a.Field(p.envHolding);
}

static void Serialize(StateArchive& a, SccChip& c) {
    a.Field(c.waves);
    a.Field(c.period);
    a.Field(c.volume);
    a.Field(c.enabled);
    a.Field(c.deformation);
    a.Field(c.count);
    for (uint8_t& step : c.step) a.Ranged(step, 0, 31);
}

// The YM2413: its registers and what was decoded from them, kept as the
// chip's writes left them (a later write decodes only its own channel).
static void Serialize(StateArchive& a, Ym2413Operator& o) {
    a.Ranged(o.phase, 0, 0x7FFFF);
    a.Ranged(o.envelope, 0, 127);
    a.Enum(o.state, int(Ym2413Eg::Release) + 1);
    a.Field(o.key);
    a.Field(o.releases);
    a.Field(o.step);
    a.Field(o.multiple);
    a.Field(o.am);
    a.Field(o.vibrato);
    a.Field(o.sustained);
    a.Field(o.keyScaleRate);
    a.Field(o.halfSine);
    for (uint8_t* rate : {&o.attack, &o.decay, &o.sustainLevel, &o.release}) a.Ranged(*rate, 0, 15);
    a.Field(o.rateScale);
    a.Field(o.level);
}

static void Serialize(StateArchive& a, Ym2413Channel& c) {
    a.Field(c.mod);
    a.Field(c.car);
    a.Field(c.feedback);
    a.Ranged(c.fnumber, 0, 511);   // its top bits index the key scale table
    a.Ranged(c.block, 0, 7);       // a shift
    a.Ranged(c.feedbackShift, 0, 7);
    a.Field(c.sustainOn);
}

static void Serialize(StateArchive& a, Ym2413& y) {
    a.Field(y.regs);
    a.Field(y.channels);
    a.Field(y.counter);
    a.Ranged(y.noise, 0, 0x7FFFFF);
    a.Ranged(y.amLevel, 0, 13);
    a.Field(y.rhythm);
}

static void Serialize(StateArchive& a, ChipBackend& b) {
    a.Expect(b.initialised, "the state was saved with another sound card");
    for (int lane : {b.psgLane, b.ym2413Lane, b.oplLane, b.midiLane})
        a.Expect(uint64_t(int64_t(lane)), "the state plays the chips on other lanes");
    a.Field(b.sccOn);
    a.Field(b.output);
}

// A lane: what its chip made and is still to be resampled, and what was
// resampled and is still to be played. The resampler's own filter history
// cannot be saved: it starts afresh after a load.
static void Serialize(StateArchive& a, ChipLane& lane) {
    a.Field(lane.level);
    a.Field(lane.made);
    const uint32_t pending = a.Length(uint32_t(lane.pending), LaneInputCapacity);
    if (a.Loading()) lane.pending = int(pending);
    a.Bytes(lane.input, size_t(pending) * sizeof lane.input[0]);
    const uint32_t queued = a.Length(uint32_t(lane.queued), LaneQueueCapacity);
    if (a.Loading()) {
        lane.queueHead = 0;
        lane.queued = int(queued);
    }
    a.Bytes(lane.queue + lane.queueHead, size_t(queued) * sizeof lane.queue[0]);
    a.Field(lane.last);
    a.Field(lane.shortfalls);
}

// The engine's lanes: those made at start, and the SCC's once the program
// wrote the SCC (always the last); loading adds or removes the SCC's lane.
static void SerializeChipEngine(StateArchive& a, Machine& m) {
    ChipEngine& e = m.sound.engine;
    ChipBackend& b = m.sound.chips;
    a.Field(b);
    a.Expect(e.running, "the state was saved with another sound card");
    a.Expect(e.lineTickRate, "the state has another frame rate");
    a.Expect(uint64_t(e.rate), "the state has another sound output rate");
    const int startLanes = b.sccLane >= 0 ? e.laneCount - 1 : e.laneCount;
    const bool scc = a.Length(b.sccLane >= 0, 1) != 0;
    if (a.Checking() && scc && b.sccLane < 0 && e.laneCount == MaxChipLanes)
        a.Fail("the SCC's sound could not be started");
    if (a.Loading()) SetSccLane(m, scc);
    a.Field(e.lineTicks);
    a.Field(e.dcIn);
    a.Field(e.dcOut);
    a.Field(e.silenced);
    const int lanes = startLanes + (scc ? 1 : 0);
    for (int i = 0; i < lanes && i < MaxChipLanes; i++) a.Field(e.lanes[i]);
}

static void Serialize(StateArchive& a, PcSoundDevices& d) {
    a.Field(d.soundBlaster);
    a.Field(d.speaker);
    a.Field(d.opl);
    a.Field(d.mpu);
    a.Field(d.gus);
    a.Field(d.emu8000);
}


void SerializeSound(StateArchive& a, Machine& m) {
    SoundState& s = m.sound;
    a.Begin("SND ", 1);
    a.Expect(uint64_t(DriverIndex(s.driver) + 1), "the state was saved with another sound card");
    for (int route : {s.soundBlaster.FmRoute, s.speaker.FmRoute, s.adlib.FmRoute, s.gus.FmRoute,
                      s.awe32.FmRoute, s.chips.FmRoute})
        a.Expect(uint64_t(route), "the state plays the FM-PAC on another route");
    a.Ranged(s.MasterVolume, 0, 15);
    a.Field(s.soundBlaster);
    a.Field(s.speaker);
    a.Field(s.adlib);
    a.Field(s.gus);
    a.Field(s.awe32);
    a.Field(s.fmOpl);
    a.Field(s.fmMidi);
    a.Field(s.psg);
    a.Field(s.scc);
    a.Field(s.ym2413);
    SerializeChipEngine(a, m);
    a.Field(s.stream);
    PcSoundDevices* devices = m.platform ? m.platform->soundDevices : nullptr;
    a.Expect(devices != nullptr, "the state was saved with the PC's sound devices");
    if (devices) a.Field(*devices);
    a.End();
}

bool PrepareSound(Machine& m, SoundResources& r) {
    return PrepareLaneResamplers(m, r.resamplers);
}

void RebuildSound(Machine& m, SoundResources& r) {
    AdoptLaneResamplers(m, r.resamplers);
    PcSoundDevices* devices = m.platform ? m.platform->soundDevices : nullptr;
    if (!devices) return;
    OplRestartSynth(devices->opl);
    if (m.sound.fmMidi.started) FmMidiSilence(m);
    // FluidSynth learns the card's voices again from their registers.
    if (devices->emu8000.base)
        for (EmuVoice& v : devices->emu8000.voices) v.changed = true;
}
