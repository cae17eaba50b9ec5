// Cartridge images, plain or gzip, under every mapper type, one or two at a
// time, followed by bank switching writes from the input.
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

}  // namespace

bool FuzzCartridge(const uint8_t* data, size_t size) {
    ClearFuzzScratch();
    FuzzInput in(data, size);
    const uint8_t flags = in.Byte();
    const bool packed = flags & 1, two = flags & 2;
    const uint8_t type = uint8_t(flags >> 2 & 7);
    const int writes = in.Byte() & 31;
    std::vector<uint8_t> ops = in.Take(size_t(writes) * 3);
    std::vector<uint8_t> image = in.Rest();
    std::vector<uint8_t> second;
    if (two) {
        second.assign(image.begin() + long(image.size() / 2), image.end());
        image.resize(image.size() / 2);
    }

    BareMachine bare;
    Machine& m = bare.m;
    m.options.romTypeA = type;
    m.options.romTypeB = uint8_t(7 - type);
    bool ok = true;
    const std::vector<uint8_t>* images[2] = {&image, &second};
    for (int s = 0; s < (two ? 2 : 1); s++) {
        const std::string name = ScratchFile(s ? "b.rom" : "a.rom");
        WriteBytes(name, packed ? Gzip(*images[s]) : *images[s]);
        if (Quietly([&] { return LoadCartridge(m, name.c_str(), s); }) == CartridgeLoad::Absent)
            ok = false;   // the file is there: absent would be a lie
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
