// SPDX-License-Identifier: GPL-3.0-or-later
// Cartridge images, plain or gzip, under every mapper type or with the type
// found from the image, one or two at a time, stretched to the sizes of the
// plain layouts and MegaROMs and with a header where the input says, followed
// by bank switching writes from the input.
#include "machine/cartridge.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_targets.h"

namespace {

// Every window of the memory map starts and ends inside memory that exists.
bool WindowsReadable(Machine& m) {
    unsigned sum = 0;
    for (uint8_t* window : m.cpu.bus.PageTable) {
        if (!window) return false;
        sum += window[0] + window[8191];
    }
    return sum != ~0u;   // keeps the reads
}

// The sizes an image is stretched to (0: as the input gives it; the largest
// is just beyond what the 8 KB mapper types address) and the places its
// header "AB" is written to (-1: none).
constexpr size_t StretchSizes[] = {0, 0x2000, 0x4000, 0x8000, 0xC000, 0x10000, 0x40000, (size_t(2) << 20) + 0x4000};
constexpr long HeaderPlaces[] = {-1, 0x0000, 0x4000, 0x8000};

// The input repeated up to the size, with the header written in.
void Shape(std::vector<uint8_t>& image, size_t size, long header) {
    if (size && !image.empty()) {
        const size_t given = image.size();
        image.resize(size);
        for (size_t i = given; i < size; i++) image[i] = image[i - given];
    }
    if (header >= 0 && image.size() >= size_t(header) + 2) {
        image[size_t(header)] = 'A';
        image[size_t(header) + 1] = 'B';
    }
}

// What a loaded cartridge must look like: a MegaROM of one of the six types
// with bank switching on, or a plain ROM with it off.
bool LoadedSanely(const Machine& m, int s) {
    const uint8_t type = s == 0 ? m.options.romTypeA : m.options.romTypeB;
    const bool megaRom = m.carts.CartridgeBlockMask[s] != 0;
    return !megaRom || m.options.romTypeChosen[s] || type < MegaRomMsxDos2;
}

}  // namespace

bool FuzzCartridge(const uint8_t* data, size_t size) {
    ClearFuzzScratch();
    FuzzInput in(data, size);
    const uint8_t flags = in.Byte();
    const bool packed = flags & 1, two = flags & 2;
    const uint8_t type = uint8_t(flags >> 2 & 7);
    const bool detect = flags & 0x20;
    const long header = HeaderPlaces[flags >> 6];
    const uint8_t shape = in.Byte();
    const int writes = shape & 31;
    const size_t stretch = StretchSizes[shape >> 5];
    std::vector<uint8_t> ops = in.Take(size_t(writes) * 3);
    std::vector<uint8_t> image = in.Rest();
    std::vector<uint8_t> second;
    if (two) {
        second.assign(image.begin() + long(image.size() / 2), image.end());
        image.resize(image.size() / 2);
    }
    Shape(image, stretch, header);
    Shape(second, stretch, header);

    BareMachine bare;
    Machine& m = bare.m;
    m.options.romTypeA = type;
    m.options.romTypeB = uint8_t(7 - type);
    m.options.romTypeChosen[0] = m.options.romTypeChosen[1] = !detect;
    bool ok = true;
    const std::vector<uint8_t>* images[2] = {&image, &second};
    for (int s = 0; s < (two ? 2 : 1); s++) {
        const std::string name = ScratchFile(s ? "b.rom" : "a.rom");
        WriteBytes(name, packed ? Gzip(*images[s]) : *images[s]);
        const CartridgeLoad load = Quietly([&] { return LoadCartridge(m, name.c_str(), s); });
        if (load == CartridgeLoad::Absent) ok = false;   // the file is there: absent would be a lie
        if (load == CartridgeLoad::Loaded && !LoadedSanely(m, s)) ok = false;
    }
    WritePrimarySlot(m, two ? 0xE4 : 0xD4);
    ok = ok && WindowsReadable(m);
    SilenceStdout();   // an unknown mapper type says so at every write
    for (size_t i = 0; i + 2 < ops.size() && ok; i += 3) {
        const uint16_t address = uint16_t(ops[i] | ops[i + 1] << 8);
        if ((ops[i] & 0x0F) == 0x0F)
            WritePrimarySlot(m, ops[i + 2]);
        else
            WriteMemory(m, address, ops[i + 2]);
        ok = WindowsReadable(m);
    }
    RestoreStdout();
    ReleaseCartridges(m);
    return ok;
}
