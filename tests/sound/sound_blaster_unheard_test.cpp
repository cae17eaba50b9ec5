// SPDX-License-Identifier: GPL-3.0-or-later
// The Sound Blaster model when nobody listens (no sound device, no WAV): its
// voices are not mixed, but move on exactly as when they are heard.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "tests/support/machine_run.h"

namespace {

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

}  // namespace

TEST(SoundBlasterUnheard, VoicesMoveOnAsWhenMixed) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    const VoiceTrace heard = PlayMusic(true);
    const VoiceTrace unheard = PlayMusic(false);
    ASSERT_EQ(heard.places.size(), size_t(300 * WaveVoices * 3));
    EXPECT_TRUE(heard.places == unheard.places);
    EXPECT_TRUE(unheard.audio.empty());
    int loud = 0;
    for (size_t i = 0; i + 1 < heard.audio.size(); i += 2)
        loud += int16_t(heard.audio[i] | heard.audio[i + 1] << 8) > 1000;
    EXPECT_GT(loud, 100) << "the music is heard";
}
