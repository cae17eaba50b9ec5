#include "storage/bios_trap.h"

#include <cstdio>

#include "machine/machine.h"

// Until the tape and disk services exist every trapped entry answers the MSX
// way with an error: carry set.
void BiosTrap(Machine& m, Z80Cpu& cpu) {
    (void)m;
    cpu.AF.b.l |= 0x01;
}
