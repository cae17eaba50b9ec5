// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pcm_pacing.h"

namespace {

constexpr int Smoothing = 32;   // blocks, about a quarter of a second

}  // namespace

void StartPcmPacing(PcmPacing& p, int rate, int targetMs, int bandMs) {
    // The target and band are counted in samples: 44100 Hz and 100 ms give a target of 4410.
    p.target = rate * targetMs / 1000;
    p.band = rate * bandMs / 1000;
    p.average = int64_t(p.target) * 256;
}

int PacingCorrection(PcmPacing& p, int queued) {
    // The average is kept in Q8 and moves 1/32 of the gap each call.
    p.average += (int64_t(queued) * 256 - p.average) / Smoothing;
    const int64_t depth = p.average / 256;
    // With a target of 4410 and a band of 441, a depth above 4851 returns -1.
    if (depth > p.target + p.band) return -1;
    if (depth < p.target - p.band) return +1;
    return 0;
}
