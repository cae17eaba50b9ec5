// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mpu401.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/fluidsynth_library.h"
#include "platform/regular_file.h"

namespace {

constexpr uint8_t CommandReset = 0xFF, CommandUart = 0x3F, Acknowledge = 0xFE;
constexpr uint8_t StatusNoInput = 0x80;
// Samples per fluid_synth_write_float call, which also sizes the left and right buffers below.
constexpr int QueueCapacity = 4096;
constexpr int Chunk = 256;
constexpr int Channels = 16;
// The YM2413 mapping's pitch bends assume a range of +-24 semitones.
constexpr int BendRange = 24;
constexpr double SynthGain = 0.4;

}  // namespace

// Owns the FluidSynth settings and synthesiser. The loader thread writes only `loaded`, and the
// rest of the code reads it only after joining that thread in FinishLoading or the destructor.
struct MidiSynth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    std::thread loader;
    // True from the loader thread's start until FinishLoading joins it; while set, messages go to
    // the queue instead of the synthesiser.
    bool loading = false;
    bool loaded = false;
    std::string soundFont;
    MidiMessage queue[QueueCapacity];
    int queued = 0;
    float left[Chunk], right[Chunk];

    // The join comes first because the loader thread uses synth and soundFont; the synthesiser is
    // deleted before the settings it was made from.
    ~MidiSynth() {
        if (loader.joinable()) loader.join();
        if (synth) fluidsynth::delete_fluid_synth(synth);
        if (settings) fluidsynth::delete_fluid_settings(settings);
    }
};

namespace {

// FluidSynth's own chatter stays out of the program's output; errors remain.
void QuietLogging() {
    fluidsynth::fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluidsynth::fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    fluidsynth::fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
}

// A SoundFont is a regular RIFF file of form "sfbk". Its head is looked at
// without waiting (a FIFO or terminal named as one never blocks the machine);
// the synthesiser's loader thread reads the rest.
bool IsSoundFont(const std::string& path) {
    std::string problem;
    const int fd = OpenRegularFile(path.c_str(), O_RDONLY, problem);
    if (fd < 0) return false;
    char header[12] = {};
    // Reads bytes 0 to 11: "RIFF", a four-byte size, then the form type, so a file shorter than 12
    // bytes fails the length check.
    const bool ok = pread(fd, header, sizeof header, 0) == ssize_t(sizeof header) &&
                    std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "sfbk", 4) == 0;
    close(fd);
    return ok;
}

// Dispatches on the high nibble, with the channel in the low nibble; MidiParse yields only
// statuses 80h to EFh, so no case is left unhandled.
void Apply(fluid_synth_t* s, const MidiMessage& msg) {
    const int ch = msg.status & 0x0F;
    switch (msg.status & 0xF0) {
    case 0x80: fluidsynth::fluid_synth_noteoff(s, ch, msg.data1); break;
    case 0x90:
        // A note-on with velocity 0 is a note-off in MIDI.
        if (msg.data2 == 0) fluidsynth::fluid_synth_noteoff(s, ch, msg.data1);
        else fluidsynth::fluid_synth_noteon(s, ch, msg.data1, msg.data2);
        break;
    case 0xA0: fluidsynth::fluid_synth_key_pressure(s, ch, msg.data1, msg.data2); break;
    case 0xB0: fluidsynth::fluid_synth_cc(s, ch, msg.data1, msg.data2); break;
    case 0xC0: fluidsynth::fluid_synth_program_change(s, ch, msg.data1); break;
    case 0xD0: fluidsynth::fluid_synth_channel_pressure(s, ch, msg.data1); break;
    // Fourteen-bit bend: data1 holds the low seven bits and data2 the high seven, so data1 0 with
    // data2 40h gives 8192, the centre.
    case 0xE0: fluidsynth::fluid_synth_pitch_bend(s, ch, msg.data1 | (msg.data2 << 7)); break;
    }
}

// Waits for the SoundFont, then plays what was said meanwhile, in order.
void FinishLoading(MidiSynth& ms) {
    if (!ms.loading) return;
    ms.loader.join();
    ms.loading = false;
    // If loading failed, the queued messages are dropped and every later Play does nothing.
    if (!ms.loaded) std::printf("Cannot load the SoundFont %s: MIDI music is off\n", ms.soundFont.c_str());
    for (int i = 0; i < ms.queued && ms.loaded; i++) Apply(ms.synth, ms.queue[i]);
    ms.queued = 0;
}

void Play(MidiSynth& ms, const MidiMessage& msg) {
    // A full queue makes the caller wait for the loader, after which this message goes straight to
    // Apply.
    if (ms.loading && ms.queued == QueueCapacity) FinishLoading(ms);
    if (ms.loading) ms.queue[ms.queued++] = msg;
    else if (ms.loaded) Apply(ms.synth, msg);
}

// Returns null on any failure, and the partly built MidiSynth is then freed by its destructor. The
// loader captures a raw pointer, which stays valid because the destructor joins the thread before
// anything is freed.
std::shared_ptr<MidiSynth> StartSynth(const std::string& soundFont, int rate) {
    if (!OpenFluidSynth()) return nullptr;
    QuietLogging();
    auto ms = std::make_shared<MidiSynth>();
    ms->soundFont = soundFont;
    ms->settings = fluidsynth::new_fluid_settings();
    if (!ms->settings) return nullptr;
    fluidsynth::fluid_settings_setnum(ms->settings, "synth.sample-rate", rate > 0 ? rate : 44100);
    fluidsynth::fluid_settings_setint(ms->settings, "synth.cpu-cores", 1);
    fluidsynth::fluid_settings_setint(ms->settings, "synth.dynamic-sample-loading", 1);
    fluidsynth::fluid_settings_setnum(ms->settings, "synth.gain", SynthGain);
    ms->synth = fluidsynth::new_fluid_synth(ms->settings);
    if (!ms->synth) return nullptr;
    // Sets the same bend range on all 16 channels before any message arrives.
    for (int ch = 0; ch < Channels; ch++) fluidsynth::fluid_synth_pitch_wheel_sens(ms->synth, ch, BendRange);
    ms->loading = true;
    MidiSynth* raw = ms.get();
    ms->loader = std::thread([raw] {
        raw->loaded = fluidsynth::fluid_synth_sfload(raw->synth, raw->soundFont.c_str(), 1) != FLUID_FAILED;
    });
    return ms;
}

// The interface answers a reset only when its synthesiser can play: without
// a SoundFont it stays silent, as an absent MPU-401 would.
bool Reset(Mpu401& mpu) {
    if (!mpu.synth) {
        // The missing flag is sticky: after one failed check, resets are refused and Answers
        // closes both ports until InstallMpu401 clears the struct.
        if (mpu.soundFontMissing) return false;
        if (!IsSoundFont(mpu.soundFont)) {
            mpu.soundFontMissing = true;
            return false;
        }
        mpu.synth = StartSynth(mpu.soundFont, mpu.rate);
        if (!mpu.synth) return false;
    }
    // Every successful reset leaves UART mode and drops any partly received message.
    mpu.uart = false;
    mpu.parser = MidiParser{};
    return true;
}

bool Answers(const Mpu401& mpu, uint16_t port) {
    return mpu.port != 0 && !mpu.soundFontMissing && (port == mpu.port || port == mpu.port + 1);
}

}  // namespace

void InstallMpu401(Mpu401& mpu, uint16_t port, const char* soundFont) {
    std::shared_ptr<MidiSynth> synth = std::move(mpu.synth);
    // Only the trace pointer and the given port and SoundFont survive a reinstall; every other
    // field returns to its default.
    std::vector<uint8_t>* trace = mpu.trace;
    mpu = Mpu401{};
    mpu.port = port;
    mpu.soundFont = soundFont && *soundFont ? soundFont : DefaultSoundFont;
    mpu.trace = trace;
}

void MpuPortWrite(Mpu401& mpu, uint16_t port, uint8_t value) {
    if (!Answers(mpu, port)) return;
    if (port == mpu.port + 1) {
        // A failed reset leaves no acknowledgement, so the data port keeps reading FFh. UART mode
        // is taken only once a synthesiser exists.
        if (value == CommandReset) mpu.acknowledge = Reset(mpu);
        else if (value == CommandUart && !mpu.uart && mpu.synth) mpu.uart = mpu.acknowledge = true;
        return;
    }
    if (!mpu.uart) return;
    if (mpu.trace) mpu.trace->push_back(value);
    MidiMessage msg;
    // In UART mode synth is non-null, because UART mode is set only after a synthesiser exists.
    if (MidiParse(mpu.parser, value, msg)) Play(*mpu.synth, msg);
}

uint8_t MpuPortRead(Mpu401& mpu, uint16_t port) {
    if (!Answers(mpu, port)) return 0xFF;
    // Always ready to take a byte (bit 6 clear); bit 7 clear while an
    // acknowledgement waits.
    if (port == mpu.port + 1) return mpu.acknowledge ? 0 : StatusNoInput;
    // Each acknowledgement is read once as FEh; reads after that give FFh.
    if (!mpu.acknowledge) return 0xFF;
    mpu.acknowledge = false;
    return Acknowledge;
}

void MpuSetRate(Mpu401& mpu, int rate) {
    // Ignored once the synthesiser exists, since its rate is fixed when it is created.
    if (!mpu.synth) mpu.rate = rate;
}

namespace {

// The synthesiser's output in chunks, each handed on as mono 16-bit steps.
template <typename Take>
void RenderChunks(Mpu401& mpu, int n, Take take) {
    if (!mpu.synth) return;
    MidiSynth& ms = *mpu.synth;
    // The first render waits for the SoundFont and plays the queued messages before producing any
    // sound.
    FinishLoading(ms);
    if (!ms.loaded) return;
    for (int done = 0; done < n;) {
        // The count of samples is the smaller of what is left and Chunk: n = 600 gives chunks of
        // 256, 256 and 88.
        const int count = n - done < Chunk ? n - done : Chunk;
        fluidsynth::fluid_synth_write_float(ms.synth, count, ms.left, 0, 1, ms.right, 0, 1);
        // Float output of 1.0 on both sides becomes 32767.
        for (int j = 0; j < count; j++) take(done + j, (double(ms.left[j]) + ms.right[j]) * 0.5 * 32767.0);
        done += count;
    }
}

}  // namespace

void MpuRender(Mpu401& mpu, int32_t* acc, int n, int64_t scale) {
    // Scale is Q16, so mono 1000 with scale 65536 adds 1000, and with scale 32768 adds 500.
    RenderChunks(mpu, n, [&](int j, double mono) { acc[j] += int32_t((int64_t(mono) * scale) >> 16); });
}

void MpuGenerate(Mpu401& mpu, float* out, int n) {
    // The zero fill leaves the output silent when there is no synthesiser or its load failed.
    std::fill(out, out + n, 0.0f);
    RenderChunks(mpu, n, [&](int j, double mono) { out[j] = float(mono); });
}

int MpuActiveVoices(Mpu401& mpu) {
    if (!mpu.synth) return 0;
    FinishLoading(*mpu.synth);
    return mpu.synth->loaded ? fluidsynth::fluid_synth_get_active_voice_count(mpu.synth->synth) : 0;
}
