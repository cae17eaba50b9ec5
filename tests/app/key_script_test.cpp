// SPDX-License-Identifier: GPL-3.0-or-later
// The automation runner's key script against a model of a BIOS keyboard scan:
// every few frames it reads all rows and turns each newly pressed key into a
// character, upper case while SHIFT is down.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "host/host.h"
#include "machine/io_ports.h"
#include "machine/machine.h"
#include "platform/headless/automation.h"
#include "platform/headless/key_script.h"

namespace {

struct ScanningBios {
    int every = 3;   // frames between scans; 0: the keyboard is never read
    uint8_t last[11] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::string typed;
};

char Character(int row, int bit) {
    if (row == 2 && bit == 6) return 'a';
    if (row == 4 && bit == 1) return 'l';
    if (row == 4 && bit == 4) return 'o';
    return 0;
}

void Scan(Machine& m, ScanningBios& bios) {
    uint8_t rows[11];
    for (int r = 0; r < 11; r++) {
        m.io.PpiPortC = uint8_t(r);
        rows[r] = InPort(m, 0xA9);
    }
    bool shift = !(rows[6] & 1);
    for (int r = 0; r < 11; r++) {
        uint8_t pressed = bios.last[r] & ~rows[r];
        for (int bit = 0; bit < 8; bit++)
            if (char c = Character(r, bit); c && (pressed >> bit & 1))
                bios.typed += shift ? char(std::toupper(c)) : c;
        bios.last[r] = rows[r];
    }
}

// Frames as the emulation runs them: key events at the frame interrupt, then
// the program.
void RunFrames(Machine& m, const KeyScript& script, KeyScriptRun& run, ScanningBios& bios,
               uint32_t frames) {
    for (uint32_t frame = 1; frame <= frames; frame++) {
        SettleKeyboardReads(m);
        StepKeyScript(script, run, m, frame);
        if (bios.every && frame % bios.every == 0) Scan(m, bios);
    }
}

KeyScript Typing(uint32_t frame, const std::string& text) {
    KeyScript script;
    for (char c : text) {
        KeyStroke s;
        s.frame = frame;
        EXPECT_TRUE(ScanCodesForCharacter(c, s.press, s.release));
        script.typed.push_back(s);
    }
    return script;
}

}  // namespace

TEST(KeyScript, TypedTextArrivesWhateverTheScanRate) {
    for (int every : {1, 2, 3, 5, 40}) {
        auto m = std::make_unique<Machine>();
        KeyScript script = Typing(7, "lOlla");
        KeyScriptRun run;
        ScanningBios bios;
        bios.every = every;
        RunFrames(*m, script, run, bios, 20 * uint32_t(every) + 20);
        EXPECT_EQ(bios.typed, "lOlla") << "a scan every " << every << " frames";
        EXPECT_EQ(run.nextTyped, script.typed.size());
    }
}

TEST(KeyScript, APressLastsItsFramesAndUntilItsRowWasRead) {
    struct Case {
        int every;
        uint32_t hold;
        int framesDown;   // frames at whose end the key was down
    } cases[] = {
        {1, 1, 1}, {3, 1, 3}, {7, 1, 7}, {1, 10, 10}, {3, 10, 10},
    };
    for (const Case& c : cases) {
        auto m = std::make_unique<Machine>();
        KeyScript script;
        KeyStroke s{1, c.hold, {0x1E}, {0x9E}};
        script.pressed.push_back(s);
        KeyScriptRun run;
        ScanningBios bios;
        bios.every = c.every;
        int down = 0;
        for (uint32_t frame = 1; frame <= 40; frame++) {
            SettleKeyboardReads(*m);
            StepKeyScript(script, run, *m, frame);
            if (frame % uint32_t(c.every) == 0) Scan(*m, bios);
            down += !(m->io.KeyMatrix[2] & 0x40);
        }
        EXPECT_EQ(bios.typed, "a") << c.every << " " << c.hold;
        EXPECT_EQ(down, c.framesDown) << c.every << " " << c.hold;
    }
}

TEST(KeyScript, AProgramThatNeverReadsTheKeyboardDoesNotStallTheScript) {
    auto m = std::make_unique<Machine>();
    KeyScript script = Typing(1, "ab");
    KeyScriptRun run;
    ScanningBios bios;
    bios.every = 0;
    RunFrames(*m, script, run, bios, 4 * ReadWaitLimit + 1);
    EXPECT_EQ(run.nextTyped, 2u);
}
