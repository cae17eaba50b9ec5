// SPDX-License-Identifier: GPL-3.0-or-later
// The processor time this process has used, for the benchmarks' figures.
#pragma once
#include <time.h>

inline double ProcessSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
