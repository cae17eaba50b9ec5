// SPDX-License-Identifier: GPL-3.0-or-later
// Times the Z80 core on ZEXDOC (through the CP/M machine of tavo-cpm) and
// prints Z80 instructions per second and the emulated clock in MHz.
//   build/bench/z80_zexdoc [zexdoc.com]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "tools/cpm/cpm_machine.h"

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : TAVO_TEST_DATA "/z80/zexdoc.com";
    auto m = std::make_unique<CpmMachine>();
    std::string error;
    if (!LoadCpmProgram(*m, path.c_str(), error)) {
        fprintf(stderr, "z80_zexdoc: %s\n", error.c_str());
        return 1;
    }
    char* output = nullptr;
    size_t outputSize = 0;
    m->console = open_memstream(&output, &outputSize);
    if (!m->console) return 1;

    // Processor time, not wall time: the figure stays meaningful on a busy host.
    std::clock_t start = std::clock();
    uint64_t cycles = RunCpmProgram(*m);
    double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    fclose(m->console);

    uint64_t instructions = m->cpu.InstructionCount;
    bool passed = strstr(output, "Tests complete") && !strstr(output, "ERROR");
    free(output);
    printf("ZEXDOC %s: %llu instructions, %llu cycles in %.2f s of processor time\n", passed ? "passed" : "FAILED",
           static_cast<unsigned long long>(instructions), static_cast<unsigned long long>(cycles), seconds);
    printf("%.1f million Z80 instructions/s, %.0f MHz emulated\n", instructions / seconds / 1e6,
           cycles / seconds / 1e6);
    return passed ? 0 : 1;
}
