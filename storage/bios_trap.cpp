#include "storage/bios_trap.h"

#include <cstdio>

#include "cpu/z80.h"
#include "machine/machine.h"

namespace {

constexpr uint8_t CarryFlag = 0x01;
constexpr uint8_t DriveNotReady = 2;   // the disk ROM's error code for "not ready"

// The cassette is not served yet: every tape entry fails the MSX way.
void TapeError(Machine&, Z80Cpu& cpu) {
    cpu.AF.b.l |= CarryFlag;
}

// Nor are the disks: every drive reports that it is not ready.
void DiskNotReady(Machine&, Z80Cpu& cpu) {
    cpu.AF.b.h = DriveNotReady;
    cpu.AF.b.l |= CarryFlag;
}

void DriveOff(Machine&, Z80Cpu&) {}

struct TrapEntry {
    uint16_t address;   // where the patch put ED FE
    void (*serve)(Machine& m, Z80Cpu& cpu);
};

constexpr TrapEntry Traps[] = {
    {0x00E1, TapeError},    {0x00E4, TapeError},    {0x00E7, TapeError},
    {0x00EA, TapeError},    {0x00ED, TapeError},    {0x00F0, TapeError},
    {0x00F3, TapeError},    {0x4010, DiskNotReady}, {0x4013, DiskNotReady},
    {0x4016, DiskNotReady}, {0x4019, DiskNotReady}, {0x401C, DiskNotReady},
    {0x401F, DriveOff},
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
