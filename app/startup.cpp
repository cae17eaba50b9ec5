#include "app/startup.h"

#include <cstdio>

#include "machine/machine.h"

namespace {

// Start-up messages appear only with verbose set.
template <typename... Args>
void Say(const Machine& m, const char* format, Args... args) {
    if (m.options.verbose) std::printf(format, args...);
}
void Say(const Machine& m, const char* text) {
    if (m.options.verbose) std::fputs(text, stdout);
}

}  // namespace

int ComputeTickPeriod(int cpuspeed, int ifreq) {
    return int(3579545LL * cpuspeed / (93900LL * ifreq) + 1);
}

void LimitMachineOptions(Machine& m) {
    EmuOptions& o = m.options;
    if (o.cpuspeed < 10) o.cpuspeed = 10;
    if (o.cpuspeed > 1000) o.cpuspeed = 1000;
    if (o.linedelay < 0) o.linedelay = 0;
    if (o.linedelay > 212) o.linedelay = 212;
    if (o.model > 2) o.model = 2;
    if (o.model == 0) {
        if (o.ram < 4 || o.ram > 256) o.ram = 4;
        if (o.vram < 2 || o.vram > 16) o.vram = 2;
    } else {
        if (o.ram < 8 || o.ram > 256) o.ram = 8;
        if (o.vram < 4 || o.vram > 16) o.vram = 8;
    }
}

bool StartMachine(Machine& m) {
    LimitMachineOptions(m);
    m.cpu.TickPeriod = ComputeTickPeriod(m.options.cpuspeed, m.options.ifreq);
    Say(m, "OK\nAllocating %dkB for VRAM...", m.options.vram * 16);
    return false;
}

void ShutdownMachine(Machine& m) {
    if (m.platformStarted) {
        PlatformStop(m);
        Say(m, "EXITED at PC = %Xh.\n", unsigned(m.exitPc));
    }
    Say(m, "Deallocating memory...");
    Say(m, "OK\n");
    Say(m, "Closing images...");
    std::fflush(stdout);
    Say(m, "OK\n");
}

bool PlatformStart(Machine&) {
    return false;
}

void PlatformStop(Machine& m) {
    Say(m, "Shutting down...\n");
}

void ResetMachine(Machine&, bool) {}
