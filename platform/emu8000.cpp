// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/emu8000.h"

#include <cmath>
#include <cstdio>

#include "platform/fluidsynth_library.h"

namespace {

constexpr uint16_t IdentityBits = 0x000C, Hwcf1Bits = 0x0059, Hwcf2Bits = 0x0003;
constexpr int Chunk = 256;
constexpr int RootKey = 60, Velocity = 127;
// The voice plays its loop as the card does: no envelope, no filter.
constexpr float Instant = -12000.0f, FilterOpen = 13500.0f;
constexpr double SynthGain = 1.0;

}  // namespace

// What FluidSynth plays for one card voice.
struct FluidVoice {
    fluid_voice_t* voice = nullptr;
    unsigned id = 0;
    uint32_t current = 0, loopStart = 0, loopEnd = 0;   // word offsets into sound memory
};

struct EmuSynth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_sfont_t* sfont = nullptr;
    fluid_preset_t* preset = nullptr;
    fluid_sample_t* sample = nullptr;
    FluidVoice voices[EmuVoiceCount];
    const EmuVoice* starting = nullptr;   // the card voice the next note-on plays
    float left[Chunk], right[Chunk];

    // The synthesiser frees the SoundFont it was given (and with it the
    // preset); the sample outlives every voice that plays it.
    ~EmuSynth() {
        if (synth) fluidsynth::delete_fluid_synth(synth);
        if (settings) fluidsynth::delete_fluid_settings(settings);
        if (preset) fluidsynth::delete_fluid_preset(preset);
        if (sfont) fluidsynth::delete_fluid_sfont(sfont);
        if (sample) fluidsynth::delete_fluid_sample(sample);
    }
};

namespace {

uint32_t Address(uint32_t reg) {
    return reg & 0xFFFFFF;
}

uint32_t Offset(uint32_t address) {
    return address - EmuMemoryStart;
}

bool InMemory(uint32_t address) {
    return address >= EmuMemoryStart && address < EmuMemoryStart + EmuMemoryWords;
}

int SustainLevel(const EmuVoice& v) {
    return (v.dcysus & 0x8000) ? (v.dcysus >> 8) & 0x7F : 0;
}

bool Sounds(const EmuVoice& v) {
    const uint32_t current = Address(v.ccca), start = Address(v.psst), end = Address(v.csl);
    return !(v.ccca & EmuMemoryAccess) && SustainLevel(v) > 0 && (v.ifatn & 0xFF) < 0xFF &&
           InMemory(current) && InMemory(start) && InMemory(end) && start + 2 <= end && current < end;
}

// Centibels: 3/8 dB per attenuation step, 3/4 dB per sustain step below 7Fh.
float AttenuationCb(const EmuVoice& v) {
    return float((v.ifatn & 0xFF) * 3.75 + (0x7F - SustainLevel(v)) * 7.5);
}

float PitchCents(const EmuVoice& v) {
    return float((int(v.ip) - 0xE000) * 1200.0 / 4096.0);
}

// Pan byte 0 is the left side, 80h the middle.
float Pan(const EmuVoice& v) {
    return float((int(v.psst >> 24) - 128) * 500.0 / 128.0);
}

float Send(uint32_t byte) {
    return float((byte & 0xFF) * 1000.0 / 255.0);
}

void SetCoarseAndFine(fluid_voice_t* voice, int coarse, int fine, int64_t offset) {
    const int64_t big = offset / 32768;
    fluidsynth::fluid_voice_gen_set(voice, coarse, float(big));
    fluidsynth::fluid_voice_gen_set(voice, fine, float(offset - big * 32768));
}

// The sound of card voice n is set on its MIDI channel, where FluidSynth
// applies it to the playing voice at once and to the next one at its start.
void SetSound(fluid_synth_t* synth, int n, const EmuVoice& v) {
    fluidsynth::fluid_synth_set_gen(synth, n, GEN_FINETUNE, PitchCents(v));
    fluidsynth::fluid_synth_set_gen(synth, n, GEN_ATTENUATION, AttenuationCb(v));
    fluidsynth::fluid_synth_set_gen(synth, n, GEN_PAN, Pan(v));
    fluidsynth::fluid_synth_set_gen(synth, n, GEN_REVERBSEND, Send(v.ptrx >> 8));
    fluidsynth::fluid_synth_set_gen(synth, n, GEN_CHORUSSEND, Send(v.csl >> 24));
}

// The preset's note-on: one voice over sound memory with the card voice's
// addresses and sound.
int NoteOn(fluid_preset_t* preset, fluid_synth_t* synth, int chan, int key, int vel) {
    EmuSynth& es = *static_cast<EmuSynth*>(fluidsynth::fluid_preset_get_data(preset));
    if (!es.starting || chan < 0 || chan >= EmuVoiceCount) return FLUID_FAILED;
    const EmuVoice& v = *es.starting;
    fluid_voice_t* voice = fluidsynth::fluid_synth_alloc_voice(synth, es.sample, chan, key, vel);
    if (!voice) return FLUID_FAILED;
    FluidVoice& fv = es.voices[chan];
    fv.current = Offset(Address(v.ccca));
    fv.loopStart = Offset(Address(v.psst));
    fv.loopEnd = Offset(Address(v.csl));
    fluidsynth::fluid_voice_gen_set(voice, GEN_SAMPLEMODE, 1);
    SetCoarseAndFine(voice, GEN_STARTADDRCOARSEOFS, GEN_STARTADDROFS, fv.current);
    SetCoarseAndFine(voice, GEN_STARTLOOPADDRCOARSEOFS, GEN_STARTLOOPADDROFS, fv.loopStart);
    SetCoarseAndFine(voice, GEN_ENDLOOPADDRCOARSEOFS, GEN_ENDLOOPADDROFS,
                     int64_t(fv.loopEnd) - int64_t(EmuMemoryWords - 1));
    for (int gen : {GEN_VOLENVDELAY, GEN_VOLENVATTACK, GEN_VOLENVHOLD, GEN_VOLENVDECAY, GEN_VOLENVRELEASE})
        fluidsynth::fluid_voice_gen_set(voice, gen, Instant);
    fluidsynth::fluid_voice_gen_set(voice, GEN_VOLENVSUSTAIN, 0);
    fluidsynth::fluid_voice_gen_set(voice, GEN_FILTERFC, FilterOpen);
    fluidsynth::fluid_synth_start_voice(synth, voice);
    fv.voice = voice;
    fv.id = fluidsynth::fluid_voice_get_id(voice);
    return FLUID_OK;
}

const char* Name(fluid_sfont_t*) {
    return "EMU8000 sound memory";
}

const char* PresetName(fluid_preset_t*) {
    return "EMU8000 voice";
}

int Zero(fluid_preset_t*) {
    return 0;
}

void FreePreset(fluid_preset_t* preset) {
    EmuSynth& es = *static_cast<EmuSynth*>(fluidsynth::fluid_preset_get_data(preset));
    es.preset = nullptr;
    fluidsynth::delete_fluid_preset(preset);
}

int FreeSoundFont(fluid_sfont_t* sfont) {
    EmuSynth& es = *static_cast<EmuSynth*>(fluidsynth::fluid_sfont_get_data(sfont));
    if (es.preset) FreePreset(es.preset);
    fluidsynth::delete_fluid_sfont(sfont);
    return 0;
}

fluid_preset_t* GetPreset(fluid_sfont_t* sfont, int bank, int number) {
    EmuSynth& es = *static_cast<EmuSynth*>(fluidsynth::fluid_sfont_get_data(sfont));
    return bank == 0 && number == 0 ? es.preset : nullptr;
}

// The synthesiser, its SoundFont and every voice's MIDI channel (one per
// card voice) set so that nothing but the generators shapes the sound.
std::shared_ptr<EmuSynth> StartSynth(std::vector<uint16_t>& memory) {
    if (!OpenFluidSynth()) return nullptr;
    fluidsynth::fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluidsynth::fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    fluidsynth::fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    auto es = std::make_shared<EmuSynth>();
    es->settings = fluidsynth::new_fluid_settings();
    if (!es->settings) return nullptr;
    fluidsynth::fluid_settings_setnum(es->settings, "synth.sample-rate", EmuRate);
    fluidsynth::fluid_settings_setint(es->settings, "synth.cpu-cores", 1);
    fluidsynth::fluid_settings_setint(es->settings, "synth.midi-channels", EmuVoiceCount);
    fluidsynth::fluid_settings_setint(es->settings, "synth.polyphony", EmuVoiceCount * 2);
    fluidsynth::fluid_settings_setnum(es->settings, "synth.gain", SynthGain);
    es->synth = fluidsynth::new_fluid_synth(es->settings);
    es->sample = fluidsynth::new_fluid_sample();
    es->sfont = fluidsynth::new_fluid_sfont(Name, GetPreset, nullptr, nullptr, FreeSoundFont);
    if (!es->synth || !es->sample || !es->sfont) return nullptr;
    fluidsynth::fluid_sfont_set_data(es->sfont, es.get());
    es->preset = fluidsynth::new_fluid_preset(es->sfont, PresetName, Zero, Zero, NoteOn, FreePreset);
    if (!es->preset) return nullptr;
    fluidsynth::fluid_preset_set_data(es->preset, es.get());
    fluidsynth::fluid_sample_set_sound_data(es->sample, reinterpret_cast<short*>(memory.data()), nullptr, EmuMemoryWords,
                                EmuRate, 0);
    fluidsynth::fluid_sample_set_loop(es->sample, 0, EmuMemoryWords - 1);
    fluidsynth::fluid_sample_set_pitch(es->sample, RootKey, 0);
    const int id = fluidsynth::fluid_synth_add_sfont(es->synth, es->sfont);
    if (id == FLUID_FAILED) return nullptr;
    es->sfont = nullptr;   // the synthesiser owns it now
    for (int ch = 0; ch < EmuVoiceCount; ch++) {
        fluidsynth::fluid_synth_program_select(es->synth, ch, id, 0, 0);
        fluidsynth::fluid_synth_cc(es->synth, ch, 7, 127);
        fluidsynth::fluid_synth_cc(es->synth, ch, 10, 64);
        fluidsynth::fluid_synth_cc(es->synth, ch, 11, 127);
        fluidsynth::fluid_synth_cc(es->synth, ch, 91, 0);
        fluidsynth::fluid_synth_cc(es->synth, ch, 93, 0);
    }
    return es;
}

bool Alive(const FluidVoice& fv) {
    return fv.voice && fluidsynth::fluid_voice_is_playing(fv.voice) && fluidsynth::fluid_voice_get_id(fv.voice) == fv.id;
}

bool SameLoop(const FluidVoice& fv, const EmuVoice& v) {
    return fv.current == Offset(Address(v.ccca)) && fv.loopStart == Offset(Address(v.psst)) &&
           fv.loopEnd == Offset(Address(v.csl));
}

void Stop(EmuSynth& es, int n) {
    if (es.voices[n].voice) fluidsynth::fluid_synth_all_sounds_off(es.synth, n);
    es.voices[n].voice = nullptr;
}

// A changed card voice: started, stopped, or its sound generators updated.
void Sync(EmuSynth& es, int n, const EmuVoice& v) {
    FluidVoice& fv = es.voices[n];
    if (!Sounds(v)) {
        Stop(es, n);
        return;
    }
    SetSound(es.synth, n, v);
    if (Alive(fv) && SameLoop(fv, v)) return;
    Stop(es, n);
    es.starting = &v;
    fluidsynth::fluid_synth_noteon(es.synth, n, RootKey, Velocity);
    es.starting = nullptr;
}

bool AnySounds(const Emu8000& card) {
    for (const EmuVoice& v : card.voices)
        if (Sounds(v)) return true;
    return false;
}

bool Answers(const Emu8000& card, uint16_t base) {
    return card.base != 0 && base == card.base && !card.memory.empty();
}

// The word of sound memory at a 24-bit address; past the end the memory's
// address lines wrap; below its start there is none.
uint16_t* MemoryWord(Emu8000& card, uint32_t address) {
    const uint32_t a = address & 0xFFFFFF;
    return a >= EmuMemoryStart ? &card.memory[Offset(a) & (EmuMemoryWords - 1)] : nullptr;
}

void WriteGlobal(Emu8000& card, int voice, uint32_t value) {
    switch (voice) {
    case EmuSmalr: card.readAddress = value; break;
    case EmuSmalw: card.writeAddress = value; break;
    case EmuSmld:
        if (uint16_t* word = MemoryWord(card, card.writeAddress++)) *word = uint16_t(value);
        break;
    }
}

uint32_t ReadGlobal(Emu8000& card, int voice) {
    switch (voice) {
    case EmuSmalr: return card.readAddress;
    case EmuSmalw: return card.writeAddress;
    case EmuSmld: {
        const uint16_t* word = MemoryWord(card, card.readAddress++);
        return word ? *word : 0xFFFF;
    }
    case EmuHwcf1: return Hwcf1Bits;
    case EmuHwcf2: return Hwcf2Bits;
    }
    return 0;
}

// The registers that shape the sound; the others are kept by nobody.
uint32_t* VoiceField32(EmuVoice& v, EmuRegister r) {
    if (r.data == EmuData0 && r.number == EmuPtrx.number) return &v.ptrx;
    if (r.data == EmuData0 && r.number == EmuPsst.number) return &v.psst;
    if (r.data == EmuData0 && r.number == EmuCsl.number) return &v.csl;
    if (r.data == EmuData1 && r.number == EmuCcca.number) return &v.ccca;
    return nullptr;
}

uint16_t* VoiceField16(EmuVoice& v, EmuRegister r) {
    if (r.data == EmuData1 && r.number == EmuDcysus.number) return &v.dcysus;
    if (r.data == EmuData3 && r.number == EmuIp.number) return &v.ip;
    if (r.data == EmuData3 && r.number == EmuIfatn.number) return &v.ifatn;
    return nullptr;
}

// Data port 0, and registers 0 and 1 of data port 1, carry two words.
bool IsDoubleWord(EmuRegister r) {
    return r.data == EmuData0 || (r.data == EmuData1 && r.number <= 1);
}

bool IsGlobal(EmuRegister r) {
    return r.data == EmuGlobal.data && r.number == EmuGlobal.number;
}

}  // namespace

void InstallEmu8000(Emu8000& card, uint16_t base) {
    std::vector<EmuRegisterWrite>* trace = card.trace;
    card = Emu8000{};
    card.trace = trace;
    card.base = base;
    if (base) card.memory.assign(EmuMemoryWords, 0);
}

void EmuWrite(Emu8000& card, uint16_t base, EmuRegister r, int voice, uint32_t value) {
    if (!Answers(card, base) || voice < 0 || voice >= EmuVoiceCount || r.number > 7) return;
    if (!IsDoubleWord(r)) value &= 0xFFFF;
    if (card.trace) card.trace->push_back({r.data, r.number, uint8_t(voice), value});
    if (IsGlobal(r)) {
        WriteGlobal(card, voice, value);
        return;
    }
    EmuVoice& v = card.voices[voice];
    if (uint32_t* field = VoiceField32(v, r)) {
        v.changed |= *field != value;
        *field = value;
    } else if (uint16_t* field16 = VoiceField16(v, r)) {
        v.changed |= *field16 != value;
        *field16 = uint16_t(value);
    }
}

uint32_t EmuRead(Emu8000& card, uint16_t base, EmuRegister r, int voice) {
    if (!Answers(card, base) || voice < 0 || voice >= EmuVoiceCount || r.number > 7) return 0xFFFF;
    if (IsGlobal(r)) return ReadGlobal(card, voice);
    if (r.data == EmuIdentity.data && r.number == EmuIdentity.number && voice == 0) return IdentityBits;
    EmuVoice& v = card.voices[voice];
    if (uint32_t* field = VoiceField32(v, r)) return *field;
    if (uint16_t* field16 = VoiceField16(v, r)) return *field16;
    return 0;
}

void EmuWriteBlock(Emu8000& card, uint16_t base, uint32_t address, const int16_t* words, int count) {
    EmuWrite(card, base, EmuGlobal, EmuSmalw, address);
    for (int i = 0; i < count; i++) EmuWrite(card, base, EmuGlobal, EmuSmld, uint16_t(words[i]));
}

void EmuRender(Emu8000& card, int32_t* acc, int n, int64_t scale) {
    if (card.memory.empty()) return;
    if (!card.synth) {
        if (!AnySounds(card)) return;
        card.synth = StartSynth(card.memory);
        if (!card.synth) {
            std::printf("Cannot start the AWE32's synthesiser: its sound is off\n");
            card.memory.clear();   // the card falls silent for good
            return;
        }
    }
    EmuSynth& es = *card.synth;
    for (int k = 0; k < EmuVoiceCount; k++) {
        EmuVoice& v = card.voices[k];
        if (v.changed || (Sounds(v) && !Alive(es.voices[k]))) Sync(es, k, v);
        v.changed = false;
    }
    for (int done = 0; done < n;) {
        const int count = n - done < Chunk ? n - done : Chunk;
        fluidsynth::fluid_synth_write_float(es.synth, count, es.left, 0, 1, es.right, 0, 1);
        for (int j = 0; j < count; j++) {
            const double mono = (double(es.left[j]) + es.right[j]) * 0.5 * 32767.0;
            acc[done + j] += int32_t((int64_t(std::lrint(mono)) * scale) >> 16);
        }
        done += count;
    }
}

int EmuSoundingVoices(Emu8000& card) {
    return card.synth ? fluidsynth::fluid_synth_get_active_voice_count(card.synth->synth) : 0;
}
