// SPDX-License-Identifier: GPL-3.0-or-later
// The BIOS cassette entries served on the tape image (storage/tape_format.h).
// Reads and writes share one position.
#include <cstring>

#include "cpu/z80.h"
#include "machine/machine.h"
#include "machine/messages.h"
#include "storage/storage.h"
#include "storage/tape_format.h"
#include "storage/trap_services.h"

namespace {

// TAPION looks at this much of the tape per call and then lets the machine
// run a line before it goes on, so that a tape without headers (gigabytes
// of them) never holds the machine, its frames or its signals.
constexpr size_t SearchPerCall = 4096;

// Only the carry flag reports: set for an error or the end of the tape.
void SetCarry(Z80Cpu& cpu, bool carry) {
    cpu.AF.b.l = uint8_t((cpu.AF.b.l & ~FlagC) | (carry ? FlagC : 0));
}

// A stream that last wrote must be positioned before it reads, and the
// other way round.
std::FILE* TapeFor(Machine& m, bool writing) {
    StorageState& s = m.storage;
    std::FILE* f = s.TapeStream;
    if (f && s.TapeWriting != writing) std::fseek(f, 0, SEEK_CUR);
    s.TapeWriting = writing;
    return f;
}

// Moves forward to the next multiple of 8; beyond the end of the file a
// later write leaves a gap of zero bytes.
bool AlignToHeader(std::FILE* f) {
    long position = std::ftell(f);
    if (position < 0) return false;
    long rest = position % CasHeaderAlignment;
    return rest == 0 || std::fseek(f, position + CasHeaderAlignment - rest, SEEK_SET) == 0;
}

// Looks at the next SearchPerCall bytes for a header at a multiple of 8:
// 1 found (the position behind it), 0 not yet, -1 the end of the tape.
int SearchHeader(std::FILE* f) {
    uint8_t chunk[SearchPerCall];
    const size_t n = std::fread(chunk, 1, sizeof chunk, f);
    for (size_t at = 0; at + sizeof CasHeader <= n; at += sizeof CasHeader) {
        if (std::memcmp(chunk + at, CasHeader, sizeof CasHeader) != 0) continue;
        const long behind = long(n - at - sizeof CasHeader);
        return std::fseek(f, -behind, SEEK_CUR) == 0 ? 1 : -1;
    }
    return n == sizeof chunk ? 0 : -1;
}

}  // namespace

// Finds the next block header; carry set at the end of the tape. A long
// search goes on over several calls: the processor comes back to the trap
// after the rest of the line, as the real entry would still be waiting for
// the tape.
void TrapTapion(Machine& m, Z80Cpu& cpu) {
    StorageState& s = m.storage;
    if (!s.TapeSearching) Trace(m, VerboseDiskTrace, "TAPION\n");
    s.TapeSearching = false;
    std::FILE* f = TapeFor(m, false);
    if (!f || !AlignToHeader(f)) return SetCarry(cpu, true);
    const int found = SearchHeader(f);
    if (found == 0) {
        s.TapeSearching = true;
        cpu.PC.w = uint16_t(cpu.PC.w - 2);   // back onto the trap
        if (m.cpu.CycleCounter > 0) m.cpu.CycleCounter = 0;
        return;
    }
    s.TapeAtEnd = found < 0;
    SetCarry(cpu, found < 0);
}

// One byte into A. The read that meets the end gives FFh; the next one fails.
void TrapTapin(Machine& m, Z80Cpu& cpu) {
    Trace(m, VerboseDiskTrace, "TAPIN\n");
    std::FILE* f = TapeFor(m, false);
    if (!f || m.storage.TapeAtEnd) return SetCarry(cpu, true);
    int byte = std::fgetc(f);
    if (byte == EOF) m.storage.TapeAtEnd = true;
    cpu.AF.b.h = byte == EOF ? 0xFF : uint8_t(byte);
    SetCarry(cpu, false);
}

void TrapTapiof(Machine& m, Z80Cpu& cpu) {
    Trace(m, VerboseDiskTrace, "TAPOF\n");
    SetCarry(cpu, false);
}

void TrapTapoon(Machine& m, Z80Cpu& cpu) {
    Trace(m, VerboseDiskTrace, "TAPOON\n");
    std::FILE* f = TapeFor(m, true);
    bool written = f && AlignToHeader(f) &&
                   std::fwrite(CasHeader, 1, sizeof CasHeader, f) == sizeof CasHeader;
    if (written) m.storage.TapeAtEnd = false;
    SetCarry(cpu, !written);
}

void TrapTapout(Machine& m, Z80Cpu& cpu) {
    Trace(m, VerboseDiskTrace, "TAPOUT\n");
    std::FILE* f = TapeFor(m, true);
    bool written = f && std::fputc(cpu.AF.b.h, f) != EOF;
    if (written) m.storage.TapeAtEnd = false;
    SetCarry(cpu, !written);
}

// The end of a block written: what it holds reaches the file now.
void TrapTapoof(Machine& m, Z80Cpu& cpu) {
    Trace(m, VerboseDiskTrace, "TAPOOF\n");
    if (m.storage.TapeStream) std::fflush(m.storage.TapeStream);
    SetCarry(cpu, false);
}

void TrapStmotr(Machine& m, Z80Cpu& cpu) {
    Trace(m, VerboseDiskTrace, "STMOTR\n");
    SetCarry(cpu, false);
}
