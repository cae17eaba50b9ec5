// SPDX-License-Identifier: GPL-3.0-or-later
// A machine with the headless host's sound devices and the sound side started
// as at machine start, for the sound back-end tests.
#pragma once
#include <cstdlib>
#include <memory>
#include <vector>

#include "machine/machine.h"
#include "platform/headless/headless_platform.h"
#include "sound/sound.h"

namespace sound_test {

struct SoundMachine {
    std::unique_ptr<Machine> owner = std::make_unique<Machine>();
    Machine& m = *owner;
    HeadlessHost host;

    // What reached the OPL's registers and the MIDI line.
    std::vector<OplRegisterWrite> opl;
    std::vector<uint8_t> midi;
    std::vector<SpeakerPortWrite> speaker;

    // blaster: the BLASTER variable, or null for none; fmpac: the -fmpac
    // option; listening: whether the host takes the sound; soundrate: the
    // -soundrate option.
    explicit SoundMachine(const char* blaster = nullptr, int quality = 3, int volume = 15,
                          int fmpac = 0, const char* soundfont = nullptr, int sound = 255,
                          bool listening = true, int soundrate = 44100) {
        InitHeadlessHost(host);
        host.keepAudio = listening;
        host.devices.opl.trace = &opl;
        host.devices.mpu.trace = &midi;
        host.devices.speaker.trace = &speaker;
        m.platform = &host.platform;
        m.options.verbose = 0;
        m.options.soundquality = quality;
        m.options.volume = uint8_t(volume);
        m.options.fmpac = fmpac;
        m.options.soundfont = soundfont;
        m.options.sound = sound;
        m.options.soundrate = soundrate;
        if (blaster) setenv("BLASTER", blaster, 1);
        else unsetenv("BLASTER");
        SelectSoundDriver(m);
        unsetenv("BLASTER");
    }
    ~SoundMachine() { ShutdownSound(m); }

    SoundBlasterBackend& sb() { return m.sound.soundBlaster; }
    void Psg(uint8_t reg, uint8_t value) { SoundPsgEntry(m, reg, value); }
    void Scc(uint8_t reg, uint8_t value) { SoundSccEntry(m, reg, value); }
    void Fm(uint8_t reg, uint8_t value) { SoundFmEntry(m, reg, value); }
    void Ticks(int count) {
        for (int i = 0; i < count; i++) m.sound.driver->TimerTick(m);
    }
    // Renders blocks and returns the last one's 16-bit samples.
    const int16_t* Blocks(int count) {
        for (int i = 0; i < count; i++) RenderAudioBlock(m);
        return reinterpret_cast<const int16_t*>(m.sound.stream.samples);
    }
    int CurrentVolume(int channel) { return sb().voices[sb().channels[channel].voice].volume; }
};

}  // namespace sound_test
