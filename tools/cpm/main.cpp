// tavo-cpm FILE.com: runs a CP/M program on the Z80 core, prints what it
// prints, and reports the instructions, cycles and host seconds it took.
#include <chrono>
#include <cstdio>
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
    auto start = std::chrono::steady_clock::now();
    uint64_t cycles = RunCpmProgram(*m);
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    fflush(stdout);
    fprintf(stderr, "instructions %llu cycles %llu seconds %.3f\n",
            static_cast<unsigned long long>(m->cpu.InstructionCount), static_cast<unsigned long long>(cycles),
            seconds.count());
    return 0;
}
