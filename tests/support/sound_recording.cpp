#include "tests/support/sound_recording.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

bool HaveCbios() {
    return fs::exists(fs::path(TAVO_BINARY_DIR) / "msx2.rom");
}

std::string SoundRom(const char* name) {
    return std::string(TAVO_TEST_ROM_DIR) + "/" + name;
}

Recording Record(const char* rom, int frames, const std::string& extra, const char* blaster) {
    const std::string dir = MakeScratchDirectory("wav");
    if (blaster) setenv("BLASTER", blaster, 1);
    else unsetenv("BLASTER");
    Recording r;
    r.run = RunHeadless("-volume 15 --frames " + std::to_string(frames) + " --wav out.wav " + extra +
                            " '" + SoundRom(rom) + "'",
                        dir);
    unsetenv("BLASTER");
    r.wav = ReadWav(dir + "/out.wav");
    std::ifstream f(dir + "/out.wav", std::ios::binary);
    r.bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    fs::remove_all(dir);
    return r;
}
