// SPDX-License-Identifier: GPL-3.0-or-later
// Disk images, plain or gzip, one or several disks long, in both drives,
// worked on by a sequence of disk ROM calls from the input. The image may
// also be the input's bytes as they are (gzip data the fuzzer shapes, bombs
// included), or expand beyond what a drive can use. The image's first disk
// is also read as a folder drive's write-back reads what a program left.
#include <zlib.h>

#include <algorithm>
#include <filesystem>

#include "cpu/z80.h"
#include "machine/machine.h"
#include "storage/bios_trap.h"
#include "storage/folder_view.h"
#include "storage/storage.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_targets.h"

namespace {

constexpr uint16_t DiskEntries[] = {0x4010, 0x4013, 0x4016, 0x4019, 0x401C, 0x401F};
constexpr size_t ImageSizes[] = {0, 512, 737280, 2 * 737280 + 512};
constexpr int OpBytes = 6;

// The image as the user's file holds it: gzip data that expands whole.
bool StillExpands(const std::string& name) {
    gzFile in = gzopen(name.c_str(), "rb");
    if (!in) return false;
    char buffer[65536];
    int n;
    while ((n = gzread(in, buffer, sizeof buffer)) > 0) {
    }
    return gzclose(in) == Z_OK && n == 0;
}

void Call(Machine& m, const uint8_t* op) {
    if (op[0] % 8 == 7) {
        SelectDiskInImage(m, op[1] & 1, op[2] % 16);
        return;
    }
    Z80Cpu cpu{};
    cpu.PC.w = uint16_t(DiskEntries[op[0] % 8 % 6] + 2);   // behind the ED FE of the patch
    cpu.AF.w = uint16_t(op[1] << 8 | (op[0] >> 7));        // carry: write
    cpu.BC.w = uint16_t(op[2] << 8 | 0xF9);
    cpu.DE.w = uint16_t(op[3] | op[4] << 8);
    cpu.HL.w = uint16_t(op[5] << 8);
    BiosTrap(m, cpu);
}

// No expanded copy grows beyond the bound, however the data is made.
bool ExpansionsBounded() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(FuzzScratch() + "/tmp", ignored))
        if (entry.file_size(ignored) > uintmax_t(MaxExpandedImage)) return false;
    return true;
}

// Whatever bytes a program leaves, the files the folder would get have names
// a folder takes (or the disk is told damaged).
bool FolderNamesSafe(const std::vector<uint8_t>& image) {
    const size_t used = std::min(image.size(), size_t(DiskBytes));
    dos::MemoryDisk disk{std::vector<uint8_t>(image.begin(), image.begin() + long(used))};
    disk.bytes.resize(size_t(DiskBytes));
    std::vector<folder::DiskFile> files;
    std::vector<std::string> skipped;
    std::string problem;
    if (!folder::ReadDiskFiles(disk, files, skipped, problem)) return !problem.empty();
    for (const folder::DiskFile& f : files) {
        const std::string name = folder::HostNameOf(f.entry);
        if (name.empty() || name.find('/') != std::string::npos || name == "..") return false;
    }
    return true;
}

}  // namespace

bool FuzzDisk(const uint8_t* data, size_t size) {
    ClearFuzzScratch();
    FuzzInput in(data, size);
    const uint8_t flags = in.Byte();
    const bool packed = flags & 1;
    const bool raw = flags & 0x10;       // the file is the rest of the input as it is
    const bool oversized = flags & 0x20;  // the image expands one byte beyond the bound
    const int calls = in.Byte() & 63;
    const std::vector<uint8_t> ops = in.Take(size_t(calls) * OpBytes);
    std::vector<uint8_t> image = in.Rest();
    const size_t padded = oversized ? size_t(MaxExpandedImage) + 1 : ImageSizes[flags >> 1 & 3];
    if (!raw && image.size() < padded) image.resize(padded);
    const std::string name = ScratchFile(packed ? "disk.dsk.gz" : "disk.dsk");
    const std::vector<uint8_t> file = raw ? image : packed ? Gzip(image) : image;
    WriteBytes(name, file);

    BareMachine bare;
    Machine& m = bare.m;
    bool bounded = true;
    Quietly([&] {
        OpenDiskImage(m, 0, name.c_str());
        if (flags & 8) OpenDiskImage(m, 1, name.c_str());   // one file in both drives: refused
        bounded = ExpansionsBounded();
        for (size_t i = 0; i + OpBytes <= ops.size(); i += OpBytes) Call(m, &ops[i]);
        CloseDiskImage(m, 1);
        CloseDiskImage(m, 0);
    });
    // A compressed image is what it was, or a whole gzip image written back;
    // a plain one is written in place.
    const bool compressed = file.size() >= 2 && file[0] == 0x1F && file[1] == 0x8B;
    const bool kept = !compressed || ReadBytes(name) == file || StillExpands(name);
    return bounded && LeftoverTemporaryFiles() == 0 && kept && FolderNamesSafe(image);
}
