// SPDX-License-Identifier: GPL-3.0-or-later
#include "dos/disk_system.h"

#include <cstring>

#include "cpu/z80.h"
#include "dos/dos_call.h"
#include "machine/machine.h"
#include "machine/messages.h"
#include "storage/storage.h"

namespace dos {

uint8_t Peek(DosCall& call, uint16_t address) {
    return ReadMemory(call.m, address);
}

void Poke(DosCall& call, uint16_t address, uint8_t value) {
    WriteMemory(call.m, address, value);
}

uint16_t PeekWord(DosCall& call, uint16_t address) {
    return uint16_t(Peek(call, address) | Peek(call, uint16_t(address + 1)) << 8);
}

void PokeWord(DosCall& call, uint16_t address, uint16_t value) {
    Poke(call, address, uint8_t(value));
    Poke(call, uint16_t(address + 1), uint8_t(value >> 8));
}

void Answer(DosCall& call, uint8_t a) {
    call.cpu.AF.b.h = a;
    call.cpu.HL.w = a;
}

namespace {

struct DriveDevice {
    Machine* m;
    int drive;
};

bool ReadDriveSector(void* context, uint32_t sector, uint8_t* buffer) {
    auto* d = static_cast<DriveDevice*>(context);
    return sector < 0x10000 && ReadSector(*d->m, d->drive, int(sector), buffer);
}

bool WriteDriveSector(void* context, uint32_t sector, const uint8_t* buffer) {
    auto* d = static_cast<DriveDevice*>(context);
    return sector < 0x10000 && WriteSector(*d->m, d->drive, int(sector), buffer);
}

}  // namespace

FatError MountDrive(Machine& m, int drive, FatVolume& v) {
    // The device lives as long as the call: a volume is mounted per call.
    static thread_local DriveDevice device;
    if (drive < 0 || drive > 1 || !DiskReady(m, drive)) return FatError::NotReady;
    device = {&m, drive};
    return MountVolume(v, {&device, ReadDriveSector, WriteDriveSector});
}

// 1 January 2026, noon: programs that stamp files get the same date in
// every run, as a replay needs.
uint16_t DosDate(const Machine&) {
    return uint16_t((2026 - 1980) << 9 | 1 << 5 | 1);
}

uint16_t DosTime(const Machine&) {
    return uint16_t(12 << 11);
}

}  // namespace dos

namespace {

using dos::DosCall;

constexpr uint8_t TrapBytes[3] = {0xED, 0xFE, 0xC9};
constexpr uint8_t RamSlotInPage0 = 0x02;    // slot 3-2: the RAM
constexpr uint16_t BootSector = 0xC000;
constexpr uint8_t CarryFlag = 0x01;
constexpr uint16_t DosVersion = 0x0022;     // what function 0Ch tells: MSX-DOS 1 compatible

// A short interrupt entry for page 0 while the system has RAM there:
// acknowledges the VDP (the program installs its own when it wants more).
constexpr uint8_t QuietInterrupt[] = {
    0xF5,         // PUSH AF
    0xDB, 0x99,   // IN A,(99h)
    0xF1,         // POP AF
    0xFB,         // EI
    0xC9,         // RET
};

void PutBytes(Machine& m, uint16_t address, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) WriteMemory(m, uint16_t(address + i), bytes[i]);
}

void SetCarry(Z80Cpu& cpu, bool carry) {
    cpu.AF.b.l = uint8_t(carry ? cpu.AF.b.l | CarryFlag : cpu.AF.b.l & ~CarryFlag);
}

// Reads sector 0 of drive A to C000h; false without a disk or a boot program
// (a boot sector starts with a jump, EBh or E9h).
bool ReadBootSector(Machine& m) {
    uint8_t sector[512];
    if (!DiskReady(m, 0) || !ReadSector(m, 0, 0, sector)) return false;
    if (sector[0] != 0xEB && sector[0] != 0xE9) return false;
    PutBytes(m, BootSector, sector, sizeof sector);
    return true;
}

void GeneralFunction(DosCall& call, uint8_t function) {
    DosState& d = call.m.dos;
    switch (function) {
    case 0x0C: call.cpu.HL.w = DosVersion; call.cpu.AF.b.h = 0; call.cpu.BC.w = DosVersion; break;
    case 0x0D: d.dma = 0x0080; dos::Answer(call, 0); break;
    case 0x0E: d.currentDrive = call.cpu.DE.b.l <= 1 ? call.cpu.DE.b.l : d.currentDrive; dos::Answer(call, 2); break;
    case 0x19: dos::Answer(call, d.currentDrive); break;
    case 0x1A: d.dma = call.cpu.DE.w; break;
    default: dos::Answer(call, 0xFF); break;
    }
}

}  // namespace

void TrapDosInit(Machine& m, Z80Cpu& cpu) {
    if (!m.dos.installed) return;
    m.dos = DosState{true};
    PutBytes(m, DosEntry, TrapBytes, sizeof TrapBytes);
    PutBytes(m, DosEnaramEntry, TrapBytes, sizeof TrapBytes);
    SetCarry(cpu, !ReadBootSector(m));
}

void TrapDosEnaram(Machine& m, Z80Cpu&) {
    if (!m.dos.installed) return;
    m.dos.bootSlots = m.memory.PrimarySlotRegister;
    WriteSubslotRegister(m, uint8_t((~ReadMemory(m, 0xFFFF) & 0xFC) | RamSlotInPage0));
    WritePrimarySlot(m, uint8_t(m.memory.PrimarySlotRegister | 0x03));
    PutBytes(m, 0x0038, QuietInterrupt, sizeof QuietInterrupt);
}

void TrapDosNoSystem(Machine& m, Z80Cpu&) {
    if (!m.dos.installed) return;
    // Back to the BIOS in page 0 for the slot scan that called the ROM.
    WritePrimarySlot(m, m.dos.bootSlots);
    Tell(m, "The disk in drive A has nothing to start: no boot program of its own and no MSXDOS.SYS");
}

void TrapDosEntry(Machine& m, Z80Cpu& cpu) {
    if (!m.dos.installed) return;
    DosCall call{m, cpu};
    const uint8_t function = cpu.BC.b.l;
    if (!dos::FcbFunction(call, function)) GeneralFunction(call, function);
}
