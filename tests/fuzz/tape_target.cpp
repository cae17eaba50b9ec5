// SPDX-License-Identifier: GPL-3.0-or-later
// Tape images worked on by a sequence of the seven BIOS cassette calls from
// the input, and read for their first file as a start on C-BIOS reads them.
// The tape may start with up to a megabyte of zeros, so that the header
// search goes on over many calls.
#include "cpu/z80.h"
#include "machine/machine.h"
#include "storage/bios_trap.h"
#include "storage/storage.h"
#include "storage/tape_first_file.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_targets.h"

namespace {

constexpr uint16_t TapeEntries[] = {0x00E1, 0x00E4, 0x00E7, 0x00EA, 0x00ED, 0x00F0, 0x00F3};
constexpr uint16_t Tapion = 0x00E1, Tapoon = 0x00EA, Tapout = 0x00ED;
constexpr size_t PaddingUnit = 4096;   // also what TAPION looks at per call

// One call of an entry; a search that goes on comes back to the trap, as the
// processor would, and must end within one call per 4 KB of tape and one
// more. False when it does not.
bool Call(Machine& m, uint16_t entry, uint8_t a, uint8_t f, size_t tapeSize) {
    Z80Cpu cpu{};
    cpu.AF.w = uint16_t(a << 8 | f);
    const size_t most = tapeSize / PaddingUnit + 2;
    for (size_t calls = 0; calls < most; calls++) {
        cpu.PC.w = uint16_t(entry + 2);   // behind the ED FE of the patch
        BiosTrap(m, cpu);
        if (cpu.PC.w != entry) return true;
    }
    return entry != Tapion;
}

// A binary file found lies on the tape whole: its header block, its
// addresses and every byte from load to end, behind their block headers.
bool FirstFileOnTape(const std::vector<uint8_t>& tape) {
    constexpr size_t Framing = 8 + 16 + 8 + 6;
    const TapeFirstFile file = ReadTapeFirstFile(tape);
    if (file.kind == TapeFileKind::Damaged) return !file.problem.empty();
    if (file.kind != TapeFileKind::Binary) return true;
    return file.end >= file.load && tape.size() >= Framing + size_t(file.end - file.load) + 1;
}

}  // namespace

bool FuzzTape(const uint8_t* data, size_t size) {
    ClearFuzzScratch();
    FuzzInput in(data, size);
    const size_t padding = size_t(in.Byte()) * PaddingUnit;
    const int calls = in.Byte();
    const std::vector<uint8_t> ops = in.Take(size_t(calls) * 2);
    std::vector<uint8_t> tape(padding, 0);
    const std::vector<uint8_t> rest = in.Rest();
    tape.insert(tape.end(), rest.begin(), rest.end());
    const std::string name = ScratchFile("tape.cas");
    WriteBytes(name, tape);

    const bool firstFileOnTape = FirstFileOnTape(tape);

    BareMachine bare;
    Machine& m = bare.m;
    bool wrote = false, searchesEnd = true;
    Quietly([&] {
        if (!OpenTapeImage(m, name.c_str())) return;
        for (size_t i = 0; i + 2 <= ops.size(); i += 2) {
            const uint16_t entry = TapeEntries[ops[i] % 7];
            wrote = wrote || entry == Tapoon || entry == Tapout;
            // Each write adds at most a header and its alignment to the tape.
            const size_t most = tape.size() + ops.size() * 8;
            searchesEnd = Call(m, entry, ops[i + 1], uint8_t(ops[i] >> 7), most) && searchesEnd;
        }
        CloseTapeImage(m);
    });
    // Reading never changes the user's tape.
    return firstFileOnTape && searchesEnd && (wrote || ReadBytes(name) == tape);
}
