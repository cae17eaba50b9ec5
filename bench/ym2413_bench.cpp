// SPDX-License-Identifier: GPL-3.0-or-later
// The YM2413 synthesiser's speed: processor time per second of chip output
// (49716 samples) with all nine melody channels sounding, and with six
// melody channels and the five rhythm sounds. Every quarter second each
// channel gets a new note, as music would; the samples are rendered in
// blocks of 1024, as the sound engine asks for them. Goal: under 3 % of one
// core.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/process_time.h"
#include "sound/ym2413.h"

namespace {

// F-numbers of a C major scale in one block.
constexpr int Scale[8] = {172, 193, 217, 230, 258, 290, 325, 345};

struct Song {
    Ym2413 chip;
    bool rhythm;
    int step = 0;

    explicit Song(bool withRhythm) : rhythm(withRhythm) {
        Ym2413Reset(chip);
        for (int c = 0; c < 9; c++) Ym2413Write(chip, uint8_t(0x30 + c), uint8_t((c + 1) << 4 | 2));
        if (rhythm) {
            const uint8_t writes[][2] = {{0x16, 0x20}, {0x17, 0x50}, {0x18, 0xC0}, {0x26, 0x05},
                                         {0x27, 0x05}, {0x28, 0x01}, {0x36, 0x02}, {0x37, 0x22},
                                         {0x38, 0x22}};
            for (const auto& w : writes) Ym2413Write(chip, w[0], w[1]);
        }
    }

    // Each melody channel: key off, a new F-number, key on again, in blocks
    // 3 to 5; every drum struck again.
    void Beat() {
        const int melodic = rhythm ? 6 : 9;
        for (int c = 0; c < melodic; c++) {
            const int f = Scale[(step + 3 * c) % 8], block = 3 + c % 3;
            Ym2413Write(chip, uint8_t(0x20 + c), uint8_t(block << 1 | f >> 8));
            Ym2413Write(chip, uint8_t(0x10 + c), uint8_t(f & 0xFF));
            Ym2413Write(chip, uint8_t(0x20 + c), uint8_t(0x10 | block << 1 | f >> 8));
        }
        if (rhythm) {
            Ym2413Write(chip, 0x0E, 0x20);
            Ym2413Write(chip, 0x0E, 0x3F);
        }
        step++;
    }
};

// Processor seconds per second of chip output, best of five runs.
double Measure(bool rhythm, int seconds) {
    const int rate = int(Ym2413Rate), block = 1024, beat = rate / 4;
    std::vector<int32_t> out(block);
    double best = 1e9;
    for (int run = 0; run < 5; run++) {
        Song song(rhythm);
        const double start = ProcessSeconds();
        for (int done = 0, nextBeat = 0; done < seconds * rate; done += block) {
            if (done >= nextBeat) {
                song.Beat();
                nextBeat += beat;
            }
            std::fill(out.begin(), out.end(), 0);
            Ym2413Render(song.chip, out.data(), block, 1);
        }
        best = std::min(best, (ProcessSeconds() - start) / seconds);
    }
    return best;
}

}  // namespace

int main() {
    for (bool rhythm : {false, true}) {
        const double perSecond = Measure(rhythm, 20);
        std::printf("%-36s %8.0f us per second of output, %.2f %% of one core\n",
                    rhythm ? "six melody channels and the rhythm:" : "nine melody channels:",
                    perSecond * 1e6, perSecond * 100);
    }
    return 0;
}
