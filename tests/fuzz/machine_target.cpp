// A whole machine running a 16 KB cartridge of fuzzed code for a few frames:
// whatever the program writes to whatever port, the run ends when asked.
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_targets.h"

namespace {

constexpr const char* Models[] = {"-msx1", "-msx2", "-msx2+"};
constexpr int Frames = 160;   // C-BIOS starts the cartridge after 126-137 frames
constexpr size_t CodeStart = 0x10;

// "AB" and the init address 4010h, so that the BIOS starts the code at once.
std::vector<uint8_t> Cartridge(FuzzInput& in) {
    std::vector<uint8_t> rom(16384, 0xFF);
    rom[0] = 'A';
    rom[1] = 'B';
    rom[2] = 0x10;
    rom[3] = 0x40;
    const std::vector<uint8_t> code = in.Take(rom.size() - CodeStart);
    std::copy(code.begin(), code.end(), rom.begin() + CodeStart);
    return rom;
}

}  // namespace

bool FuzzMachine(const uint8_t* data, size_t size) {
    ClearFuzzScratch();
    FuzzInput in(data, size);
    const char* model = Models[in.Byte() % 3];
    const std::string rom = ScratchFile("fuzz.rom");
    WriteBytes(rom, Cartridge(in));
    const int frames = RunQuietMachine(
        {model, "-diska", ScratchFile("a.dsk"), "-diskb", ScratchFile("b.dsk"), "-tape",
         ScratchFile("t.cas"), rom},
        Frames);
    return frames < 0 || frames == Frames;
}
