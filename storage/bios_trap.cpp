// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/bios_trap.h"

#include <cstdio>

#include "cpu/z80.h"
#include "machine/machine.h"
#include "dos/disk_system.h"
#include "storage/trap_services.h"

namespace {

void DriveOff(Machine&, Z80Cpu&) {}

struct TrapEntry {
    uint16_t address;   // where the patch put ED FE
    void (*serve)(Machine& m, Z80Cpu& cpu);
};

constexpr TrapEntry Traps[] = {
    {0x00E1, TrapTapion}, {0x00E4, TrapTapin},  {0x00E7, TrapTapiof}, {0x00EA, TrapTapoon},
    {0x00ED, TrapTapout}, {0x00F0, TrapTapoof}, {0x00F3, TrapStmotr}, {0x4010, TrapPhydio},
    {0x4013, TrapDskchg}, {0x4016, TrapGetdpb}, {0x4019, TrapChoice}, {0x401C, TrapDskfmt},
    {0x401F, DriveOff},
    // Tavo's own disk system (each does nothing unless its ROM is in).
    {DosInitTrap, TrapDosInit}, {DosNoSystemTrap, TrapDosNoSystem}, {DosEnaramEntry, TrapDosEnaram},
    {DosCallTrap, TrapDosCall}, {DosProgramEndTrap, TrapDosProgramEnd}, {DosShellTrap, TrapDosShell},
    {dos::RdsltTrap, dos::TrapRdslt}, {dos::WrsltTrap, dos::TrapWrslt}, {dos::CalsltTrap, dos::TrapCalslt},
    {dos::CalsltBackTrap, dos::TrapCalsltBack}, {dos::EnasltTrap, dos::TrapEnaslt}, {dos::CallfTrap, dos::TrapCallf},
};

}  // namespace

void BiosTrap(Machine& m, Z80Cpu& cpu) {
    uint16_t trap = uint16_t(cpu.PC.w - 2);
    for (const TrapEntry& entry : Traps) {
        if (entry.address == trap) {
            entry.serve(m, cpu);
            return;
        }
    }
    std::printf("Unknown BIOS trap called at PC=%04Xh\n", trap);
}
