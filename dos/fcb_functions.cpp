// SPDX-License-Identifier: GPL-3.0-or-later
// The file functions that work on file control blocks (FCBs), as MSX-DOS
// programs and boot programs call them. An FCB is 37 bytes at DE: the drive
// (0 the current one, 1 = A), the name and extension, the extent, the
// record size, the file's size, date and time, the system's own bytes (here:
// where the entry is and the first cluster), the current record and the
// random record, in the drive's current directory. Records are 128 bytes for the sequential and random
// functions and the FCB's record size for the block functions.
#include <algorithm>
#include <cstring>
#include <vector>

#include "cpu/z80.h"
#include "dos/disk_system.h"
#include "dos/dos_call.h"
#include "machine/machine.h"
#include "machine/messages.h"

namespace dos {

namespace {

// Field offsets.
constexpr uint16_t FcbDrive = 0, FcbName = 1, FcbExtent = 12, FcbRecordSize = 14, FcbSize = 16, FcbDate = 20,
                   FcbTime = 22, FcbDevice = 24, FcbEntryLow = 25, FcbFirstCluster = 26, FcbDirectory = 28,
                   FcbEntryHigh = 30, FcbCurrentRecord = 32, FcbRandomRecord = 33;
constexpr uint16_t NewNameOffset = 16;   // rename: the new name's drive byte
constexpr uint32_t SequentialRecord = 128;
constexpr uint8_t Failed = 0xFF;
constexpr uint8_t EndOfFile = 1;
constexpr uint8_t FileDevice = 0x40;     // FCB byte 24 of an open file: 40h + drive

// An FCB's file, found and mounted.
struct FcbFile {
    int drive = 0;
    FatVolume v;
    DirEntry entry;
    EntryPlace place;
};

// FCB functions work in the drive's current directory.
uint16_t Directory(DosCall& call, int drive) {
    return drive >= 0 && drive <= 1 ? call.m.dos.directory[drive] : 0;
}

int DriveOf(DosCall& call, uint16_t fcb) {
    const uint8_t d = Peek(call, fcb + FcbDrive);
    return d == 0 ? call.m.dos.currentDrive : d - 1;
}

void NameOf(DosCall& call, uint16_t at, char (&name)[NameBytes]) {
    for (int i = 0; i < NameBytes; ++i) name[i] = char(Peek(call, uint16_t(at + i)) & 0x7F);
}

uint32_t Peek32(DosCall& call, uint16_t at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= uint32_t(Peek(call, uint16_t(at + i))) << (8 * i);
    return value;
}

void Poke32(DosCall& call, uint16_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) Poke(call, uint16_t(at + i), uint8_t(value >> (8 * i)));
}

// Names with a character no directory holds are not looked for.
bool PlainName(const char (&name)[NameBytes]) {
    return std::none_of(name, name + NameBytes, [](char c) { return uint8_t(c) < 0x20 || c == '/' || c == '\\'; });
}

FatError FindFile(DosCall& call, uint16_t fcb, FcbFile& f) {
    f.drive = DriveOf(call, fcb);
    if (FatError e = MountDrive(call.m, f.drive, f.v); e != FatError::None) return e;
    char name[NameBytes];
    NameOf(call, fcb + FcbName, name);
    if (!PlainName(name)) return FatError::BadName;
    return FindEntry(f.v, Directory(call, f.drive), name, AttrHidden | AttrSystem, 0, f.entry, f.place);
}

// The open file's fields, as open and create leave them.
void FillOpenFcb(DosCall& call, uint16_t fcb, const FcbFile& f) {
    PokeWord(call, fcb + FcbRecordSize, SequentialRecord);
    Poke32(call, fcb + FcbSize, f.entry.size, 4);
    PokeWord(call, fcb + FcbDate, f.entry.date);
    PokeWord(call, fcb + FcbTime, f.entry.time);
    Poke(call, fcb + FcbDevice, uint8_t(FileDevice + f.drive));
    Poke(call, fcb + FcbEntryLow, uint8_t(f.place.index));
    PokeWord(call, fcb + FcbFirstCluster, f.entry.firstCluster);
    PokeWord(call, fcb + FcbDirectory, f.place.directory);
    PokeWord(call, fcb + FcbEntryHigh, uint16_t(f.place.index >> 8));
}

// The open file of an FCB, from the entry open left in it (its name first:
// a program may reuse the block for another file without opening it).
FatError OpenedFile(DosCall& call, uint16_t fcb, FcbFile& f) {
    if (Peek(call, fcb + FcbDevice) != FileDevice + DriveOf(call, fcb)) return FindFile(call, fcb, f);
    f.drive = DriveOf(call, fcb);
    if (FatError e = MountDrive(call.m, f.drive, f.v); e != FatError::None) return e;
    f.place.directory = PeekWord(call, fcb + FcbDirectory);
    f.place.index = Peek(call, fcb + FcbEntryLow) | uint32_t(PeekWord(call, fcb + FcbEntryHigh)) << 8;
    char name[NameBytes];
    NameOf(call, fcb + FcbName, name);
    if (ReadEntry(f.v, f.place.directory, f.place.index, f.entry) != FatError::None ||
        std::memcmp(f.entry.name, name, NameBytes) != 0)
        return FindFile(call, fcb, f);
    return FatError::None;
}

// Reads `records` records of `size` bytes from record `first` to the DMA
// (a last part record filled with zeros); the number read whole or in part.
uint32_t ReadRecords(DosCall& call, FcbFile& f, uint32_t first, uint32_t records, uint32_t size) {
    const uint64_t start = uint64_t(first) * size;
    if (start >= f.entry.size) return 0;
    const uint64_t wanted = std::min<uint64_t>(uint64_t(records) * size, 0x10000);
    std::vector<uint8_t> bytes(size_t(wanted), 0);
    uint32_t done = 0;
    if (ReadData(f.v, f.entry, uint32_t(start), bytes.data(), uint32_t(wanted), done) != FatError::None) return 0;
    const uint32_t read = (done + size - 1) / size;
    uint16_t to = call.m.dos.dma;
    for (uint32_t i = 0; i < read * size && i < bytes.size(); ++i) Poke(call, to++, bytes[i]);
    return read;
}

uint32_t WriteRecords(DosCall& call, FcbFile& f, uint32_t first, uint32_t records, uint32_t size) {
    const uint64_t bytesWanted = std::min<uint64_t>(uint64_t(records) * size, 0x10000);
    std::vector<uint8_t> bytes(static_cast<size_t>(bytesWanted));
    uint16_t from = call.m.dos.dma;
    for (uint8_t& b : bytes) b = Peek(call, from++);
    uint32_t done = 0;
    WriteData(f.v, f.entry, f.place, uint32_t(uint64_t(first) * size), bytes.data(), uint32_t(bytes.size()), done);
    return done / size;
}

uint32_t RecordSizeOf(DosCall& call, uint16_t fcb) {
    const uint16_t size = PeekWord(call, fcb + FcbRecordSize);
    return size == 0 ? SequentialRecord : size;
}

// The sequential position: extent (128 records each) and current record.
uint32_t SequentialPosition(DosCall& call, uint16_t fcb) {
    return uint32_t(Peek(call, fcb + FcbExtent)) * 128 + (Peek(call, fcb + FcbCurrentRecord) & 0x7F);
}

void SetSequentialPosition(DosCall& call, uint16_t fcb, uint32_t record) {
    Poke(call, fcb + FcbExtent, uint8_t(record / 128));
    Poke(call, fcb + FcbCurrentRecord, uint8_t(record % 128));
}

// ---- The functions: DE = the FCB ----

// A user's MSXDOS.SYS works inside the disk ROM it came with: the boot
// program does not find it here, and Tavo's shell starts instead.
bool SystemOfAnotherRom(DosCall& call, const FcbFile& f) {
    if (!call.m.dos.booting || std::memcmp(f.entry.name, "MSXDOS  SYS", NameBytes) != 0) return false;
    Tell(call.m, "MSXDOS.SYS on this disk needs the disk ROM of your own system (README: Your own system ROMs); "
                 "Tavo's shell starts instead");
    return true;
}

void Open(DosCall& call, uint16_t fcb) {
    FcbFile f;
    if (FindFile(call, fcb, f) != FatError::None || (f.entry.attributes & (AttrDirectory | AttrVolume)) ||
        SystemOfAnotherRom(call, f))
        return Answer(call, Failed);
    FillOpenFcb(call, fcb, f);
    Answer(call, 0);
}

void Close(DosCall& call, uint16_t fcb) {
    FcbFile f;
    Answer(call, OpenedFile(call, fcb, f) == FatError::None ? 0 : Failed);
}

void Create(DosCall& call, uint16_t fcb) {
    FcbFile f;
    FatError found = FindFile(call, fcb, f);
    if (found == FatError::None) {
        if (f.entry.attributes & (AttrReadOnly | AttrDirectory | AttrVolume)) return Answer(call, Failed);
        if (TruncateData(f.v, f.entry, f.place, 0) != FatError::None) return Answer(call, Failed);
    } else {
        char name[NameBytes];
        NameOf(call, fcb + FcbName, name);
        if (found != FatError::NotFound || std::memchr(name, '?', NameBytes) ||
            CreateEntry(f.v, Directory(call, f.drive), name, AttrArchive, DosDate(call.m), DosTime(call.m), f.entry,
                        f.place) != FatError::None)
            return Answer(call, Failed);
    }
    FillOpenFcb(call, fcb, f);
    Answer(call, 0);
}

void Delete(DosCall& call, uint16_t fcb) {
    FcbFile f;
    f.drive = DriveOf(call, fcb);
    if (MountDrive(call.m, f.drive, f.v) != FatError::None) return Answer(call, Failed);
    char pattern[NameBytes];
    NameOf(call, fcb + FcbName, pattern);
    bool any = false;
    const uint16_t here = Directory(call, f.drive);
    for (uint32_t from = 0; FindEntry(f.v, here, pattern, 0, from, f.entry, f.place) == FatError::None;
         from = f.place.index + 1) {
        if (f.entry.attributes & AttrReadOnly) continue;
        any = DeleteEntry(f.v, f.place, f.entry) == FatError::None || any;
    }
    Answer(call, any ? 0 : Failed);
}

// The new name at FCB+17; its '?' keep the old name's character there.
void Rename(DosCall& call, uint16_t fcb) {
    FcbFile f;
    f.drive = DriveOf(call, fcb);
    if (MountDrive(call.m, f.drive, f.v) != FatError::None) return Answer(call, Failed);
    char pattern[NameBytes], target[NameBytes];
    NameOf(call, fcb + FcbName, pattern);
    NameOf(call, fcb + NewNameOffset + FcbName, target);
    bool any = false;
    const uint16_t here = Directory(call, f.drive);
    for (uint32_t from = 0; FindEntry(f.v, here, pattern, 0, from, f.entry, f.place) == FatError::None;
         from = f.place.index + 1) {
        char renamed[NameBytes];
        for (int i = 0; i < NameBytes; ++i) renamed[i] = target[i] == '?' ? f.entry.name[i] : target[i];
        DirEntry other;
        EntryPlace otherPlace;
        if (!PlainName(renamed) ||
            FindEntry(f.v, here, renamed, AttrHidden | AttrSystem | AttrDirectory, 0, other, otherPlace) ==
                FatError::None)
            continue;
        std::memcpy(f.entry.name, renamed, NameBytes);
        any = WriteEntry(f.v, f.place, f.entry) == FatError::None || any;
    }
    Answer(call, any ? 0 : Failed);
}

// The entry found goes to the DMA as the drive number and its 32 bytes.
void FoundToDma(DosCall& call, int drive, const DirEntry& e) {
    uint16_t to = call.m.dos.dma;
    Poke(call, to++, uint8_t(drive + 1));
    for (int i = 0; i < NameBytes; ++i) Poke(call, to++, uint8_t(e.name[i]));
    Poke(call, to++, e.attributes);
    for (int i = 0; i < 10; ++i) Poke(call, to++, 0);
    PokeWord(call, to, e.time);
    PokeWord(call, uint16_t(to + 2), e.date);
    PokeWord(call, uint16_t(to + 4), e.firstCluster);
    Poke32(call, uint16_t(to + 6), e.size, 4);
}

void SearchNext(DosCall& call, uint16_t) {
    DosState& d = call.m.dos;
    FatVolume v;
    DirEntry e;
    EntryPlace place;
    if (!d.searchActive || MountDrive(call.m, d.searchDrive, v) != FatError::None ||
        FindEntry(v, d.searchDirectory, d.searchPattern, AttrHidden | AttrSystem | AttrDirectory, d.searchNext, e,
                  place) != FatError::None) {
        d.searchActive = false;
        return Answer(call, Failed);
    }
    d.searchNext = place.index + 1;
    FoundToDma(call, d.searchDrive, e);
    Answer(call, 0);
}

void SearchFirst(DosCall& call, uint16_t fcb) {
    DosState& d = call.m.dos;
    d.searchDrive = uint8_t(DriveOf(call, fcb));
    d.searchDirectory = Directory(call, d.searchDrive);
    d.searchNext = 0;
    NameOf(call, fcb + FcbName, d.searchPattern);
    d.searchActive = true;
    SearchNext(call, fcb);
}

void SequentialRead(DosCall& call, uint16_t fcb) {
    FcbFile f;
    if (OpenedFile(call, fcb, f) != FatError::None) return Answer(call, EndOfFile);
    const uint32_t record = SequentialPosition(call, fcb);
    if (ReadRecords(call, f, record, 1, SequentialRecord) == 0) return Answer(call, EndOfFile);
    SetSequentialPosition(call, fcb, record + 1);
    Answer(call, 0);
}

void SequentialWrite(DosCall& call, uint16_t fcb) {
    FcbFile f;
    if (OpenedFile(call, fcb, f) != FatError::None) return Answer(call, Failed);
    const uint32_t record = SequentialPosition(call, fcb);
    if (WriteRecords(call, f, record, 1, SequentialRecord) != 1) return Answer(call, EndOfFile);
    SetSequentialPosition(call, fcb, record + 1);
    Poke32(call, fcb + FcbSize, f.entry.size, 4);
    Answer(call, 0);
}

// Random read and write: the record number in the random record's three
// bytes; the sequential position moves there.
void RandomRead(DosCall& call, uint16_t fcb) {
    FcbFile f;
    const uint32_t record = Peek32(call, fcb + FcbRandomRecord, 3);
    SetSequentialPosition(call, fcb, record);
    if (OpenedFile(call, fcb, f) != FatError::None) return Answer(call, EndOfFile);
    Answer(call, ReadRecords(call, f, record, 1, SequentialRecord) == 1 ? 0 : EndOfFile);
}

void RandomWrite(DosCall& call, uint16_t fcb) {
    FcbFile f;
    const uint32_t record = Peek32(call, fcb + FcbRandomRecord, 3);
    SetSequentialPosition(call, fcb, record);
    if (OpenedFile(call, fcb, f) != FatError::None) return Answer(call, Failed);
    const bool written = WriteRecords(call, f, record, 1, SequentialRecord) == 1;
    Poke32(call, fcb + FcbSize, f.entry.size, 4);
    Answer(call, written ? 0 : EndOfFile);
}

// Block read and write: HL records of the FCB's record size from the random
// record (four bytes for records under 64 bytes, else three); HL and the
// random record tell how far it went.
void BlockTransfer(DosCall& call, uint16_t fcb, bool write) {
    FcbFile f;
    const uint32_t size = RecordSizeOf(call, fcb);
    const int recordBytes = size < 64 ? 4 : 3;
    const uint32_t first = Peek32(call, fcb + FcbRandomRecord, recordBytes);
    const uint32_t wanted = call.cpu.HL.w;
    uint32_t moved = 0;
    if (OpenedFile(call, fcb, f) == FatError::None && wanted > 0)
        moved = write ? WriteRecords(call, f, first, wanted, size) : ReadRecords(call, f, first, wanted, size);
    Poke32(call, fcb + FcbRandomRecord, first + moved, recordBytes);
    if (write) Poke32(call, fcb + FcbSize, f.entry.size, 4);
    const bool whole = moved == wanted && wanted > 0;
    Answer(call, whole || (write && wanted == 0) ? 0 : EndOfFile);
    call.cpu.HL.w = uint16_t(moved);
}

void BlockRead(DosCall& call, uint16_t fcb) {
    BlockTransfer(call, fcb, false);
}

void BlockWrite(DosCall& call, uint16_t fcb) {
    BlockTransfer(call, fcb, true);
}

void FileSize(DosCall& call, uint16_t fcb) {
    FcbFile f;
    if (FindFile(call, fcb, f) != FatError::None) return Answer(call, Failed);
    Poke32(call, fcb + FcbRandomRecord, (f.entry.size + SequentialRecord - 1) / SequentialRecord, 3);
    Answer(call, 0);
}

void SetRandomRecord(DosCall& call, uint16_t fcb) {
    Poke32(call, fcb + FcbRandomRecord, SequentialPosition(call, fcb), 3);
    Answer(call, 0);
}

// Allocation information of drive E (0 the current one): sectors per
// cluster in A, the sector size in BC, clusters in DE, free ones in HL.
void AllocationInformation(DosCall& call, uint16_t) {
    const uint8_t e = call.cpu.DE.b.l;
    FatVolume v;
    if (MountDrive(call.m, e == 0 ? call.m.dos.currentDrive : e - 1, v) != FatError::None)
        return Answer(call, Failed);
    call.cpu.AF.b.h = v.sectorsPerCluster;
    call.cpu.BC.w = SectorBytes;
    call.cpu.DE.w = uint16_t(v.clusterCount);
    call.cpu.HL.w = uint16_t(FreeClusters(v));
}

struct FcbEntry {
    uint8_t function;
    void (*serve)(DosCall& call, uint16_t fcb);
};

constexpr FcbEntry FcbTable[] = {
    {0x0F, Open},          {0x10, Close},        {0x11, SearchFirst},     {0x12, SearchNext},
    {0x13, Delete},        {0x14, SequentialRead}, {0x15, SequentialWrite}, {0x16, Create},
    {0x17, Rename},        {0x21, RandomRead},   {0x22, RandomWrite},     {0x23, FileSize},
    {0x24, SetRandomRecord}, {0x26, BlockWrite}, {0x27, BlockRead}, {0x28, RandomWrite},
    {0x1B, AllocationInformation},
};

}  // namespace

bool FcbFunction(DosCall& call, uint8_t function) {
    for (const FcbEntry& e : FcbTable)
        if (e.function == function) {
            e.serve(call, call.cpu.DE.w);
            return true;
        }
    return false;
}

}  // namespace dos
