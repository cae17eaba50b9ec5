// SPDX-License-Identifier: GPL-3.0-or-later
// The PC cards when nobody listens (no sound device, no WAV): the Sound
// Blaster model's voices are not mixed and the OPL makes no samples, but what
// a program or a saved state sees moves on exactly as when they are heard.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "platform/platform.h"
#include "tests/support/machine_run.h"

namespace {

// Samples above level in 16-bit sound.
int LoudSamples(const std::vector<uint8_t>& audio, int level) {
    int loud = 0;
    for (size_t i = 0; i + 1 < audio.size(); i += 2) loud += int16_t(audio[i] | audio[i + 1] << 8) > level;
    return loud;
}

// Every voice's place in its loop at every frame, and the sound kept.
struct VoiceTrace {
    std::vector<uint32_t> places;
    std::vector<uint8_t> audio;
};

VoiceTrace PlayMusic(bool heard) {
    VoiceTrace trace;
    MachineRun run;
    run.arguments = {"-msx1", "-sound", "3",
                     TAVO_TEST_DATA "/msx/msxlib-examples/games/examples/pt3music/pt3music.rom"};
    run.frames = 300;
    run.keepAudio = heard;
    run.atFrame = [&](Machine& m, int) {
        for (const WaveVoice& v : m.sound.soundBlaster.voices) {
            trace.places.push_back(v.position);
            trace.places.push_back(v.fraction);
            trace.places.push_back(uint32_t(v.volume));
        }
    };
    RunMachine(run);
    EXPECT_EQ(run.status, 0) << run.output;
    trace.audio = std::move(run.audio);
    return trace;
}

// The OPL's timers at every frame, and the sound kept: our PSG cartridge's
// tones played on the Adlib's OPL (they start some 160 frames in).
constexpr int OplFrames = 300;

VoiceTrace PlayOnOpl(bool heard) {
    VoiceTrace trace;
    MachineRun run;
    run.arguments = {"-msx1", "-sound", "2", TAVO_TEST_ROM_DIR "/sound_psg.rom"};
    run.frames = OplFrames;
    run.keepAudio = heard;
    run.atFrame = [&](Machine& m, int) {
        const OplChip& opl = m.platform->soundDevices->opl;
        trace.places.push_back(uint32_t(opl.nowNs));
        trace.places.push_back(uint32_t(opl.nowNs >> 32));
        for (const OplTimer& t : opl.timers) trace.places.push_back(t.value | t.running << 8 | t.flag << 9);
    };
    RunMachine(run);
    EXPECT_EQ(run.status, 0) << run.output;
    trace.audio = std::move(run.audio);
    return trace;
}

}  // namespace

TEST(SoundBlasterUnheard, VoicesMoveOnAsWhenMixed) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    const VoiceTrace heard = PlayMusic(true);
    const VoiceTrace unheard = PlayMusic(false);
    ASSERT_EQ(heard.places.size(), size_t(300 * WaveVoices * 3));
    EXPECT_TRUE(heard.places == unheard.places);
    EXPECT_TRUE(unheard.audio.empty());
    EXPECT_GT(LoudSamples(heard.audio, 1000), 100) << "the music is heard";
}

TEST(OplUnheard, TimersMoveOnAsWhenRendered) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    const VoiceTrace heard = PlayOnOpl(true);
    const VoiceTrace unheard = PlayOnOpl(false);
    ASSERT_EQ(heard.places.size(), size_t(OplFrames * 4));
    EXPECT_NE(heard.places.front(), heard.places[heard.places.size() - 4]) << "the timers' clock runs";
    EXPECT_TRUE(heard.places == unheard.places);
    EXPECT_TRUE(unheard.audio.empty());
    EXPECT_GT(LoudSamples(heard.audio, 300), 1000) << "the tones are heard";
}
