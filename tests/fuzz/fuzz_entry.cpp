// SPDX-License-Identifier: GPL-3.0-or-later
// The libFuzzer entry of one target, chosen at build time by TAVO_FUZZ_TARGET.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_targets.h"

namespace {

FuzzTargetFunction target = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (const FuzzTarget& t : FuzzTargets)
        if (t.name == TAVO_FUZZ_TARGET) target = t.run;
    if (!target) std::abort();
    FuzzScratch();
    // The program's start prompt must never wait for a key on the terminal.
    if (!std::freopen("/dev/null", "r", stdin)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!target(data, size)) std::abort();   // an invariant broke: keep the input
    return 0;
}
