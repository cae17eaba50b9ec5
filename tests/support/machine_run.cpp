// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/machine_run.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "machine/machine.h"
#include "video/vdp.h"

bool VramHolds(const Machine& m, const std::string& codes) {
    const uint8_t* begin = m.vdp.Vram;
    const uint8_t* end = begin + m.vdp.VramSize;
    return std::search(begin, end, codes.begin(), codes.end()) != end;
}

bool MsxglScreenHolds(const Machine& m, const std::string& text) {
    std::string codes = text;
    for (char& c : codes) c = char(c + 1);
    return VramHolds(m, codes);
}

void RunMachine(MachineRun& run) {
    RunMachineSession(run, [&](const std::function<int()>& main) {
        testing::internal::CaptureStdout();
        const int status = main();
        run.output = testing::internal::GetCapturedStdout();
        return status;
    });
}
