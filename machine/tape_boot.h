// SPDX-License-Identifier: GPL-3.0-or-later
// Tavo's own cartridge that starts a binary tape on C-BIOS, which has no
// BASIC to BLOAD it (roms/tape_boot.asm): shown at 4000h of cartridge slot A
// while no cartridge is inserted (app/cbios_start.h chooses). It stays for
// resets.
#pragma once

struct Machine;

// Shows the cartridge in slot A (before the page table is built).
void PlaceTapeBoot(Machine& m);
bool TapeBootPlaced(const Machine& m);
// Slot A shows no memory where the cartridge was.
void RemoveTapeBoot(Machine& m);
