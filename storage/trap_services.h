// SPDX-License-Identifier: GPL-3.0-or-later
// The services behind the patched entries, named after the entries: the disk
// ROM's driver entries and the BIOS cassette entries. Each reads its
// arguments from the processor's registers and answers in them; errors come
// back the MSX way, with carry set.
#pragma once

struct Machine;
struct Z80Cpu;

// The disk and tape trace lines appear with this bit of verbose.
constexpr unsigned VerboseDiskTrace = 4;

// Disk ROM entries 4010h-401Ch.
void TrapPhydio(Machine& m, Z80Cpu& cpu);
void TrapDskchg(Machine& m, Z80Cpu& cpu);
void TrapGetdpb(Machine& m, Z80Cpu& cpu);
void TrapChoice(Machine& m, Z80Cpu& cpu);
void TrapDskfmt(Machine& m, Z80Cpu& cpu);

// BIOS cassette entries 00E1h-00F3h.
void TrapTapion(Machine& m, Z80Cpu& cpu);
void TrapTapin(Machine& m, Z80Cpu& cpu);
void TrapTapiof(Machine& m, Z80Cpu& cpu);
void TrapTapoon(Machine& m, Z80Cpu& cpu);
void TrapTapout(Machine& m, Z80Cpu& cpu);
void TrapTapoof(Machine& m, Z80Cpu& cpu);
void TrapStmotr(Machine& m, Z80Cpu& cpu);
