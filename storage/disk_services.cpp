// SPDX-License-Identifier: GPL-3.0-or-later
// The disk ROM's driver entries served on the drives: sector transfers,
// disk change, the disk parameter block and formatting.
#include <cstring>

#include "cpu/z80.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "machine/messages.h"
#include "machine/system_roms.h"
#include "storage/disk_format.h"
#include "storage/storage.h"
#include "storage/trap_services.h"

namespace {

// The disk ROM's error codes.
constexpr uint8_t WriteProtected = 0;
constexpr uint8_t NotReady = 2;
constexpr uint8_t DataError = 4;
constexpr uint8_t RecordNotFound = 8;
constexpr uint8_t WriteFault = 10;
constexpr uint8_t OtherError = 12;

constexpr uint8_t AllSlot3 = 0xFF;       // primary slot 3 in every page
constexpr uint8_t AllSubslot2 = 0xAA;    // sub-slot 2 (the RAM) in every page
constexpr int AddressSpace = 0x10000;

char DriveLetter(uint8_t drive) {
    return char('A' + drive);
}

// A = code, F = exactly the carry flag.
void Fail(Z80Cpu& cpu, uint8_t code) {
    cpu.AF.b.h = code;
    cpu.AF.b.l = FlagC;
}

void Succeed(Z80Cpu& cpu) {
    cpu.AF.b.l &= uint8_t(~FlagC);
}

void EnableInterrupts(Z80Cpu& cpu) {
    cpu.IFF1 = cpu.IFF2 = 1;
}

bool ChoicePageExists(const Machine& m) {
    return m.memory.SlotMap[3][1][ChoicePageAddress / PageSize8k] != m.memory.EmptyPage;
}

// The sectors move between the image and the RAM with all four pages showing
// slot 3-2, whatever the caller had selected.
struct SlotsSaved {
    uint8_t primary, subslot;
};

SlotsSaved ShowRamEverywhere(Machine& m) {
    SlotsSaved saved{m.memory.PrimarySlotRegister, m.memory.SubslotRegister};
    WritePrimarySlot(m, AllSlot3);
    WriteSubslotRegister(m, AllSubslot2);
    return saved;
}

void RestoreSlots(Machine& m, const SlotsSaved& saved) {
    WriteSubslotRegister(m, saved.subslot);
    WritePrimarySlot(m, saved.primary);
}

// Moves n sectors from sector 'first' on; B counts the ones done. 0: no error.
uint8_t TransferSectors(Machine& m, Z80Cpu& cpu, int drive, bool write, int n) {
    uint8_t buffer[SectorSize];
    uint16_t address = cpu.HL.w;
    int sector = cpu.DE.w;
    for (int i = 0; i < n; i++, sector++) {
        if (write) {
            for (uint8_t& byte : buffer) byte = ReadMemory(m, address++);
            if (!WriteSector(m, drive, sector, buffer)) return WriteFault;
        } else {
            if (!ReadSector(m, drive, sector, buffer)) return DataError;
        }
        cpu.BC.b.h++;
        if (!write)
            for (uint8_t byte : buffer) WriteMemory(m, address++, byte);
    }
    return 0;
}

// Bits set from bit 0 on, counted.
int LowOnes(uint8_t value) {
    int n = 0;
    while (n < 8 && (value >> n & 1)) n++;
    return n;
}

int Word(const uint8_t* at) {
    return at[0] | at[1] << 8;
}

void PutWord(Machine& m, uint16_t address, int value) {
    WriteMemory(m, address, uint8_t(value));
    WriteMemory(m, uint16_t(address + 1), uint8_t(value >> 8));
}

// The disk parameter block from a boot sector; false when a size the
// divisions need is 0 (the sector is not a boot sector).
bool WriteDpb(Machine& m, uint16_t hl, const uint8_t* bs) {
    int media = bs[0x15];
    int sectorSize = Word(bs + 0x0B);
    int reserved = Word(bs + 0x0E);
    int fats = bs[0x10];
    int rootEntries = bs[0x11];
    int fatSectors = Word(bs + 0x16);
    int total = Word(bs + 0x13);
    int clusterSectors = bs[0x0D];
    if (sectorSize == 0 || clusterSectors == 0) return false;

    uint8_t dirMask = uint8_t(sectorSize / 32 - 1);
    uint8_t clusterMask = uint8_t(clusterSectors - 1);
    int firstDir = reserved + fats * fatSectors;
    int firstRecord = firstDir + rootEntries * 32 / sectorSize;
    auto at = [hl](int k) { return uint16_t(hl + k); };
    WriteMemory(m, at(1), uint8_t(media));
    PutWord(m, at(2), sectorSize);
    WriteMemory(m, at(4), dirMask);
    WriteMemory(m, at(5), uint8_t(LowOnes(dirMask)));
    WriteMemory(m, at(6), clusterMask);
    WriteMemory(m, at(7), uint8_t(LowOnes(clusterMask) + 1));
    PutWord(m, at(8), reserved);
    WriteMemory(m, at(10), uint8_t(fats));
    WriteMemory(m, at(11), uint8_t(rootEntries));
    PutWord(m, at(12), firstRecord);
    PutWord(m, at(14), (total - firstRecord) / clusterSectors + 1);
    WriteMemory(m, at(16), uint8_t(fatSectors));
    PutWord(m, at(17), firstDir);
    return true;
}

}  // namespace

// B sectors from sector DE at HL, carry clear = read, set = write; C = media.
void TrapPhydio(Machine& m, Z80Cpu& cpu) {
    EnableInterrupts(cpu);
    const uint8_t drive = cpu.AF.b.h;
    const bool write = cpu.AF.b.l & FlagC;
    Trace(m, VerboseDiskTrace, "%s DISK %c: %d sectors starting from %04Xh [buffer at %04Xh]\n",
          write ? "WRITE" : "READ", DriveLetter(drive), cpu.BC.b.h, cpu.DE.w, cpu.HL.w);
    int n = cpu.BC.b.h;
    cpu.BC.b.h = 0;
    if (!DiskReady(m, drive)) return Fail(cpu, NotReady);
    // A media byte without a format has no size to check the request against.
    const DiskFormat* format = FormatForMedia(cpu.BC.b.l);
    if (!format) return Fail(cpu, OtherError);
    if (cpu.DE.w + n > format->totalSectors) return Fail(cpu, RecordNotFound);
    if (write && DiskReadOnly(m, drive)) return Fail(cpu, WriteProtected);
    // The transfer stops at the end of the address space.
    if (cpu.HL.w + n * SectorSize > AddressSpace) n = (AddressSpace - cpu.HL.w) / SectorSize;

    SlotsSaved saved = ShowRamEverywhere(m);
    uint8_t error = TransferSectors(m, cpu, drive, write, n);
    RestoreSlots(m, saved);
    if (error) return Fail(cpu, error);
    Succeed(cpu);
}

void TrapDskchg(Machine& m, Z80Cpu& cpu) {
    EnableInterrupts(cpu);
    const uint8_t drive = cpu.AF.b.h;
    Trace(m, VerboseDiskTrace, "CHECK DISK %c\n", DriveLetter(drive));
    if (!DiskReady(m, drive)) return Fail(cpu, NotReady);
    cpu.BC.b.h = uint8_t(DiskChanged(m, drive));
    if (cpu.BC.b.h == 1) return Succeed(cpu);
    TrapGetdpb(m, cpu);
}

// Fills the disk parameter block at HL from the disk's boot sector.
void TrapGetdpb(Machine& m, Z80Cpu& cpu) {
    const uint8_t drive = cpu.AF.b.h;
    Trace(m, VerboseDiskTrace, "GETDPB %c\n", DriveLetter(drive));
    if (!DiskReady(m, drive)) return Fail(cpu, NotReady);
    uint8_t bootSector[SectorSize];
    if (!ReadSector(m, drive, 0, bootSector)) return Fail(cpu, OtherError);
    if (!WriteDpb(m, cpu.HL.w, bootSector)) return Fail(cpu, OtherError);
    cpu.BC.b.h = cpu.BC.b.l = bootSector[0x15];
    Succeed(cpu);
}

void TrapChoice(Machine& m, Z80Cpu& cpu) {
    cpu.HL.w = ChoicePageExists(m) ? ChoicePageAddress : 0;
}

// A = the choice (1 single sided, 2 double sided), D = drive.
void TrapDskfmt(Machine& m, Z80Cpu& cpu) {
    EnableInterrupts(cpu);
    const uint8_t choice = cpu.AF.b.h;
    const uint8_t drive = cpu.DE.b.h;
    Trace(m, VerboseDiskTrace, "DSKFMT %c - format=%u\n", DriveLetter(drive), unsigned(choice));
    const bool offered = ChoicePageExists(m);
    if (offered && (choice == 0 || choice > 2)) return Fail(cpu, OtherError);
    if (!DiskReady(m, drive)) return Fail(cpu, NotReady);
    const uint8_t media = uint8_t(FirstMedia + (offered ? choice - 1 : 1));

    switch (WriteEmptyDisk(m, drive, media)) {
    case DiskWrite::Done: return Succeed(cpu);
    case DiskWrite::Protected: return Fail(cpu, WriteProtected);
    case DiskWrite::Fault: return Fail(cpu, WriteFault);
    }
}
