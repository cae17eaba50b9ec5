// SPDX-License-Identifier: GPL-3.0-or-later
// The disk system's DOS functions on a disk image from the input (a damaged
// FAT, looping chains, odd directories and names included), called with
// registers and memory (FCBs, paths, file info blocks) from the input, and
// the shell's listing and typing of files on it. Each call must come back;
// the image stays the size it was and no temporary file is left.
#include <algorithm>
#include <cstring>

#include "cpu/z80.h"
#include "dos/disk_system.h"
#include "dos/shell.h"
#include "machine/machine.h"
#include "storage/storage.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_targets.h"

namespace {

// The functions that work on the disk or on the system's own state.
constexpr uint8_t Functions[] = {0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x19,
                                 0x1A, 0x21, 0x22, 0x23, 0x24, 0x26, 0x27, 0x40, 0x41, 0x43, 0x44, 0x45,
                                 0x48, 0x49, 0x4A, 0x59, 0x5A, 0x6F, 0x70, 0x7F};
constexpr int OpBytes = 8;
constexpr int MemoryBytes = 48;              // an FCB, a path or a file info block's start
constexpr uint16_t Scratch = 0xC000;         // where they are put (RAM in page 3)
constexpr size_t ImageBytes = 737280;

void Call(Machine& m, const uint8_t* op, const uint8_t* memory) {
    for (int i = 0; i < MemoryBytes; ++i) WriteMemory(m, uint16_t(Scratch + i), memory[i]);
    Z80Cpu cpu{};
    cpu.BC.w = uint16_t(op[1] << 8 | Functions[op[0] % std::size(Functions)]);
    cpu.DE.w = uint16_t(Scratch + op[2] % 32);
    cpu.HL.w = uint16_t(op[3] | op[4] << 8);
    cpu.AF.w = uint16_t(op[5] << 8);
    cpu.IX.w = uint16_t(Scratch + op[6] % 32);
    if (op[7] & 1) m.dos.dma = uint16_t(0x8000 + op[7] * 64);
    TrapDosCall(m, cpu);
}

}  // namespace

bool FuzzDos(const uint8_t* data, size_t size) {
    ClearFuzzScratch();
    FuzzInput in(data, size);
    const int calls = in.Byte() & 63;
    const std::vector<uint8_t> ops = in.Take(size_t(calls) * (OpBytes + MemoryBytes));
    std::vector<uint8_t> image = in.Rest();
    image.resize(ImageBytes);
    const std::string name = ScratchFile("disk.dsk");
    WriteBytes(name, image);

    BareMachine bare;
    Machine& m = bare.m;
    WritePrimarySlot(m, 0xFF);      // slot 3 everywhere
    WriteSubslotRegister(m, 0xAA);  // sub-slot 2: the RAM
    m.dos.installed = true;
    Quietly([&] {
        OpenDiskImage(m, 0, name.c_str());
        for (size_t i = 0; i + OpBytes + MemoryBytes <= ops.size(); i += OpBytes + MemoryBytes)
            Call(m, &ops[i], &ops[i + OpBytes]);
        dos::DirectoryListing(m, "*.*");
        dos::FileText(m, "README.TXT");
        CloseDiskImage(m, 0);
    });
    return ReadBytes(name).size() == ImageBytes && LeftoverTemporaryFiles() == 0;
}
