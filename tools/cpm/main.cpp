// SPDX-License-Identifier: GPL-3.0-or-later
// tavo-cpm FILE.com: runs a CP/M program on the Z80 core, prints what it
// prints, and reports the instructions, cycles and host processor seconds it
// took.
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "tools/cpm/cpm_machine.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: tavo-cpm FILE.com\n");
        return 1;
    }
    auto m = std::make_unique<CpmMachine>();
    std::string error;
    if (!LoadCpmProgram(*m, argv[1], error)) {
        fprintf(stderr, "tavo-cpm: %s\n", error.c_str());
        return 1;
    }
    // Processor time, not wall time: the figure stays meaningful on a busy host.
    std::clock_t start = std::clock();
    uint64_t cycles = RunCpmProgram(*m);
    double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    fflush(stdout);
    fprintf(stderr, "instructions %llu cycles %llu seconds %.3f\n",
            static_cast<unsigned long long>(m->cpu.InstructionCount), static_cast<unsigned long long>(cycles),
            seconds);
    return 0;
}
