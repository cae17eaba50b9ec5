// SPDX-License-Identifier: GPL-3.0-or-later
// A whole machine running a 16 KB cartridge of fuzzed code for a few frames
// on any model and sound back-end: whatever the program writes to whatever
// port, the run ends when asked.
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_targets.h"

namespace {

constexpr const char* Models[] = {"-msx1", "-msx2", "-msx2+"};
// Every sound back-end hears what the program writes; the probe (255, the
// Sound Blaster here) comes first so that older inputs keep their meaning.
constexpr const char* Sounds[] = {"255", "1", "2", "4", "5"};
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
    const uint8_t choice = in.Byte();
    const char* model = Models[choice % 3];
    const char* sound = Sounds[choice / 3 % 5];
    const std::string rom = ScratchFile("fuzz.rom");
    WriteBytes(rom, Cartridge(in));
    const int frames = RunQuietMachine(
        {model, "-sound", sound, "-diska", ScratchFile("a.dsk"), "-diskb", ScratchFile("b.dsk"), "-tape",
         ScratchFile("t.cas"), rom},
        Frames);
    return frames < 0 || frames == Frames;
}
