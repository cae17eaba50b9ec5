// SPDX-License-Identifier: GPL-3.0-or-later
// Loading the system ROMs into their slots and patching their tape and disk
// entries with the trap sequence ED FE C9.
#pragma once
#include <cstdint>
#include <cstdio>

struct Machine;

// The BIOS tape entries TAPION, TAPIN, TAPIOF, TAPOON, TAPOUT, TAPOOF, STMOTR.
constexpr uint16_t BiosPatchList[] = {0x00E1, 0x00E4, 0x00E7, 0x00EA, 0x00ED, 0x00F0, 0x00F3};
// The disk ROM entries PHYDIO, DSKCHG, GETDPB, CHOICE, DSKFMT and drive off.
constexpr uint16_t DiskRomPatchList[] = {0x4010, 0x4013, 0x4016, 0x4019, 0x401C, 0x401F};
constexpr uint8_t TrapSequence[3] = {0xED, 0xFE, 0xC9};
// The text of the choice page at 8000h of slot 3-1 that the CHOICE entry returns.
constexpr char ChoiceText[] = " 1 - Single Sided\r\n 2 - Double Sided\r\n";
constexpr uint16_t ChoicePageAddress = 0x8000;

// Reads the next 16 KB of an open file into a new block shown at 'page' (0..3)
// of slot-subslot.
bool LoadRomPage(Machine& m, const char* label, FILE* file, int slot, int subslot, int page);
// The BIOS and BASIC, the extension ROMs, the cartridges and the clock memory.
// False when a main ROM, an extension ROM or a cartridge could not be loaded.
bool LoadSystemRoms(Machine& m);
// Releases the ROM pages of slots 0-0, 3-0, 3-1, 3-3 and the painter ROM.
void ReleaseSystemRoms(Machine& m);
// The main ROM in slot 0-0 is C-BIOS (it names itself in its text).
bool MainRomIsCbios(const Machine& m);
