// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps a real-time audio queue near its target depth while the emulated
// clock and the host's audio clock drift apart: each block gets one sample
// more or one less while the smoothed depth is outside a band around the
// target, which no ear notices and which holds a drift of up to about 0.5 %.
#pragma once
#include <cstdint>

struct PcmPacing {
    int target = 0;          // samples
    int band = 0;            // samples either side of the target left alone
    int64_t average = 0;     // smoothed depth, samples x 256
};

void StartPcmPacing(PcmPacing& p, int rate, int targetMs, int bandMs);
// +1: repeat a sample of the next block; -1: drop one; 0: leave it. queued is
// the depth of the queue before the block.
int PacingCorrection(PcmPacing& p, int queued);
