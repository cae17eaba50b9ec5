// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/disk_format.h"

#include <cstring>

#include "storage/storage.h"

namespace {

// The MSX-DOS boot program, run at C01Eh once the disk ROM has read the boot
// sector to C000h. Called with carry clear it returns at once. With carry set
// it opens "MSXDOS  SYS" through the DOS entry at F37Dh, reads it to 0100h
// and jumps there; without the file it returns when A was 0 at entry, else
// prints the boot error, waits for a key and tries again.
constexpr uint8_t BootProgram[] = {
    0xD0,                     // C01E  RET NC
    0x32, 0xC2, 0xC0,         //       LD (C0C2h),A        A at entry
    0x11, 0x9D, 0xC0,         // C022  LD DE,C09Dh         the file control block
    0x0E, 0x0F,               //       LD C,0Fh            open
    0xCD, 0x7D, 0xF3,         //       CALL F37Dh
    0xB7,                     //       OR A
    0x20, 0x32,               //       JR NZ,C05Fh         no such file
    0x11, 0x00, 0x01,         //       LD DE,0100h
    0x0E, 0x1A,               //       LD C,1Ah            set the transfer address
    0xCD, 0x7D, 0xF3,         //       CALL F37Dh
    0x21, 0x01, 0x00,         //       LD HL,1
    0x22, 0xAB, 0xC0,         //       LD (C0ABh),HL       records of one byte
    0x2B,                     //       DEC HL
    0x22, 0xBE, 0xC0,         //       LD (C0BEh),HL       from record 0
    0x22, 0xC0, 0xC0,         //       LD (C0C0h),HL
    0x2A, 0xAF, 0xC0,         //       LD HL,(C0AFh)       file size, high word
    0x7C,                     //       LD A,H
    0xB5,                     //       OR L
    0x2A, 0xAD, 0xC0,         //       LD HL,(C0ADh)       file size, low word
    0x20, 0x05,               //       JR NZ,C051h
    0x7C,                     //       LD A,H
    0xFE, 0xBF,               //       CP BFh
    0x38, 0x03,               //       JR C,C054h
    0x21, 0x00, 0xBF,         // C051  LD HL,BF00h         at most up to this sector
    0x11, 0x9D, 0xC0,         // C054  LD DE,C09Dh
    0x0E, 0x27,               //       LD C,27h            random block read
    0xCD, 0x7D, 0xF3,         //       CALL F37Dh
    0xC3, 0x00, 0x01,         //       JP 0100h
    0x3A, 0xC2, 0xC0,         // C05F  LD A,(C0C2h)
    0xB7,                     //       OR A
    0xC8,                     //       RET Z
    0x11, 0x77, 0xC0,         //       LD DE,C077h         the message
    0x0E, 0x09,               //       LD C,09h            print
    0xCD, 0x7D, 0xF3,         //       CALL F37Dh
    0x0E, 0x08,               //       LD C,08h            wait for a key
    0xCD, 0x7D, 0xF3,         //       CALL F37Dh
    0x18, 0xAF,               //       JR C022h
};

constexpr char BootMessage[] = "Boot error\r\nPress any key for retry\r\n$";
constexpr char FcbName[] = "MSXDOS  SYS";
constexpr char OemName[] = "Tavodisk";

constexpr int ProgramOffset = 0x1E;
constexpr int MessageOffset = 0x77;
constexpr int FcbOffset = 0x9D;
static_assert(ProgramOffset + sizeof BootProgram <= MessageOffset);
static_assert(MessageOffset + sizeof BootMessage - 1 == FcbOffset);

void PutWord(uint8_t* at, int value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

}  // namespace

const DiskFormat* FormatForMedia(uint8_t media) {
    return media >= FirstMedia ? &DiskFormatTable[media - FirstMedia] : nullptr;
}

void BuildBootSector(uint8_t media, uint8_t* sector) {
    const DiskFormat& f = *FormatForMedia(media);
    std::memset(sector, 0, 512);
    sector[0x00] = 0xEB;   // JR $: the sector is not meant to be run from its start
    sector[0x01] = 0xFE;
    sector[0x02] = 0x90;
    std::memcpy(sector + 0x03, OemName, 8);
    PutWord(sector + 0x0B, 512);
    sector[0x0D] = uint8_t(f.sectorsPerCluster);
    PutWord(sector + 0x0E, 1);   // reserved sectors
    sector[0x10] = 2;            // FATs
    PutWord(sector + 0x11, f.rootEntries);
    PutWord(sector + 0x13, f.totalSectors);
    sector[0x15] = media;
    PutWord(sector + 0x16, f.sectorsPerFat);
    PutWord(sector + 0x18, f.sectorsPerTrack);
    PutWord(sector + 0x1A, f.sides);
    std::memcpy(sector + ProgramOffset, BootProgram, sizeof BootProgram);
    std::memcpy(sector + MessageOffset, BootMessage, sizeof BootMessage - 1);
    std::memcpy(sector + FcbOffset + 1, FcbName, 11);
}

namespace {

bool WriteFilledSectors(Machine& m, int drive, int& sector, int count, uint8_t fill) {
    uint8_t buffer[SectorSize];
    std::memset(buffer, fill, sizeof buffer);
    for (int i = 0; i < count; i++)
        if (!WriteSector(m, drive, sector++, buffer)) return false;
    return true;
}

// Both FATs, the root directory and the data area of an empty disk, from
// sector 1 on.
bool WriteEmptyFileSystem(Machine& m, int drive, uint8_t media, const DiskFormat& f) {
    int sector = 1;
    uint8_t fatStart[SectorSize] = {media, 0xFF, 0xFF};
    for (int fat = 0; fat < 2; fat++) {
        if (!WriteSector(m, drive, sector++, fatStart)) return false;
        if (!WriteFilledSectors(m, drive, sector, f.sectorsPerFat - 1, 0x00)) return false;
    }
    if (!WriteFilledSectors(m, drive, sector, f.rootEntries / 16, 0x00)) return false;
    return WriteFilledSectors(m, drive, sector, f.totalSectors - sector, 0xFF);
}

}  // namespace

DiskWrite WriteEmptyDisk(Machine& m, int drive, uint8_t media) {
    uint8_t bootSector[SectorSize];
    BuildBootSector(media, bootSector);
    if (!WriteSector(m, drive, 0, bootSector)) return DiskWrite::Protected;
    return WriteEmptyFileSystem(m, drive, media, *FormatForMedia(media)) ? DiskWrite::Done : DiskWrite::Fault;
}
