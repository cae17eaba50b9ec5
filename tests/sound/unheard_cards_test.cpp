// SPDX-License-Identifier: GPL-3.0-or-later
// The PC cards when nobody listens (no sound device, no WAV): the Sound
// Blaster model's voices are not mixed, the OPL and the AWE32's synthesiser
// make no samples, but what a program or a saved state sees moves on exactly
// as when they are heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "platform/platform.h"
#include "tests/support/machine_run.h"

namespace {

const std::string Music = TAVO_TEST_DATA "/msx/msxlib-examples/games/examples/pt3music/pt3music.rom";

// Samples above level in 16-bit sound.
int LoudSamples(const std::vector<uint8_t>& audio, int level) {
    int loud = 0;
    for (size_t i = 0; i + 1 < audio.size(); i += 2) loud += int16_t(audio[i] | audio[i + 1] << 8) > level;
    return loud;
}

// What the card shows at every frame, and the sound kept.
struct CardTrace {
    std::vector<uint32_t> seen;
    std::vector<uint8_t> audio;
};

using Look = std::function<void(Machine&, std::vector<uint32_t>&)>;

CardTrace Play(std::vector<std::string> arguments, int frames, bool heard, const Look& look) {
    CardTrace trace;
    MachineRun run;
    run.arguments = std::move(arguments);
    run.frames = frames;
    run.keepAudio = heard;
    run.atFrame = [&](Machine& m, int) { look(m, trace.seen); };
    RunMachine(run);
    EXPECT_EQ(run.status, 0) << run.output;
    trace.audio = std::move(run.audio);
    return trace;
}

// Every voice's place in its loop.
void LookAtBlasterVoices(Machine& m, std::vector<uint32_t>& seen) {
    for (const WaveVoice& v : m.sound.soundBlaster.voices) {
        seen.push_back(v.position);
        seen.push_back(v.fraction);
        seen.push_back(uint32_t(v.volume));
    }
}

// The OPL's timers and their clock.
void LookAtOplTimers(Machine& m, std::vector<uint32_t>& seen) {
    const OplChip& opl = m.platform->soundDevices->opl;
    seen.push_back(uint32_t(opl.nowNs));
    seen.push_back(uint32_t(opl.nowNs >> 32));
    for (const OplTimer& t : opl.timers) seen.push_back(t.value | t.running << 8 | t.flag << 9);
}

// The AWE32's voice registers, as a program reads them back.
void LookAtAweVoices(Machine& m, std::vector<uint32_t>& seen) {
    for (const EmuVoice& v : m.platform->soundDevices->emu8000.voices)
        seen.insert(seen.end(), {v.ptrx, v.psst, v.csl, v.ccca, v.ip, v.ifatn, v.dcysus});
}

}  // namespace

TEST(SoundBlasterUnheard, VoicesMoveOnAsWhenMixed) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    const std::vector<std::string> arguments = {"-msx1", "-sound", "3", Music};
    const CardTrace heard = Play(arguments, 300, true, LookAtBlasterVoices);
    const CardTrace unheard = Play(arguments, 300, false, LookAtBlasterVoices);
    ASSERT_EQ(heard.seen.size(), size_t(300 * WaveVoices * 3));
    EXPECT_TRUE(heard.seen == unheard.seen);
    EXPECT_TRUE(unheard.audio.empty());
    EXPECT_GT(LoudSamples(heard.audio, 1000), 100) << "the music is heard";
}

// Our PSG cartridge's tones on the Adlib's OPL (they start some 160 frames
// in), and the music's on the AWE32.
TEST(OplAndAweUnheard, WhatTheProgramSeesMovesOnAsWhenRendered) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    struct Case {
        std::vector<std::string> arguments;
        Look look;
        int level;   // a sample heard above it counts as loud
    };
    const Case cases[] = {
        {{"-msx1", "-sound", "2", TAVO_TEST_ROM_DIR "/sound_psg.rom"}, LookAtOplTimers, 300},
        {{"-msx1", "-sound", "5", Music}, LookAtAweVoices, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[2]);
        const CardTrace heard = Play(c.arguments, 300, true, c.look);
        const CardTrace unheard = Play(c.arguments, 300, false, c.look);
        ASSERT_FALSE(heard.seen.empty());
        const auto perFrame = long(heard.seen.size() / 300);
        EXPECT_FALSE(std::equal(heard.seen.begin(), heard.seen.begin() + perFrame, heard.seen.end() - perFrame))
            << "the card moves on";
        EXPECT_TRUE(heard.seen == unheard.seen);
        EXPECT_GT(LoudSamples(heard.audio, c.level), 1000) << "the card is heard";
    }
}
