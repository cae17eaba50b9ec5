// SPDX-License-Identifier: GPL-3.0-or-later
// Tavo's own disk system for the free machine: its disk ROM (roms/
// tavo_disk.asm) in slot 3-1 traps into the functions here, which set up the
// boot, the system's entries in page 3 and the DOS functions a boot program
// or a program started from disk calls, all served on the drives' FAT12
// disks.
#pragma once
#include <cstdint>

struct Machine;
struct Z80Cpu;

// The disk system's trap addresses: in its ROM, and the entries it puts into
// page 3 (F37Dh is where boot programs find the DOS).
constexpr uint16_t DosInitTrap = 0x4030;
constexpr uint16_t DosNoSystemTrap = 0x4048;
constexpr uint16_t DosEnaramEntry = 0xF36B;
constexpr uint16_t DosEntry = 0xF37D;

struct DosState {
    bool installed = false;     // Tavo's disk ROM is in slot 3-1
    uint16_t dma = 0x0080;      // where record and block transfers go
    uint8_t currentDrive = 0;   // 0 = A
    uint8_t bootSlots = 0;      // port A8h when the boot began, for the way back
    // Where a search (11h) stopped, for the next (12h).
    uint16_t searchDirectory = 0;
    uint32_t searchNext = 0;
    uint8_t searchDrive = 0;
    char searchPattern[11] = {};
    bool searchActive = false;
};

// The traps of the disk system; each does nothing unless its ROM is installed.
void TrapDosInit(Machine& m, Z80Cpu& cpu);
void TrapDosNoSystem(Machine& m, Z80Cpu& cpu);
void TrapDosEnaram(Machine& m, Z80Cpu& cpu);
void TrapDosEntry(Machine& m, Z80Cpu& cpu);
