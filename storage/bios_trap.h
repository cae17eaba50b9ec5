// SPDX-License-Identifier: GPL-3.0-or-later
// The services behind the trap sequence ED FE C9 patched into the BIOS tape
// entries and the disk ROM entries.
#pragma once

struct Machine;
struct Z80Cpu;

void BiosTrap(Machine& m, Z80Cpu& cpu);
