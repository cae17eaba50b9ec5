// SPDX-License-Identifier: GPL-3.0-or-later
// Images nobody would make on purpose, given as cartridge A without options:
// each is refused with a message or runs its frames, the type detector and
// the plain layouts included.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/machine_run.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Random(size_t size, uint32_t seed) {
    Bytes bytes(size);
    for (uint8_t& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    return bytes;
}

Bytes WithHeader(Bytes image) {
    image[0] = 'A';
    image[1] = 'B';
    return image;
}

Bytes Repeated(const std::string& text, size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(text[i % text.size()]);
    return bytes;
}

Bytes FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(HostileCartridges, AreRefusedOrRunWithoutHarm) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    const fs::path ascii8 = fs::path(TAVO_TEST_DATA) / "msx/msxgl-targets/rom/s_target_ROM_ASCII8_128K.rom";
    ASSERT_TRUE(fs::exists(ascii8)) << ascii8 << " is missing from tests/data";
    Bytes truncated = FileBytes(ascii8);
    truncated.resize(100000);
    Bytes headerAt4000 = Random(0x10000, 7);
    headerAt4000[0] = 0;
    headerAt4000[0x4000] = 'A';
    headerAt4000[0x4001] = 'B';
    headerAt4000[0x4002] = 0x10;
    headerAt4000[0x4003] = 0x40;
    struct Case {
        const char* what;
        Bytes image;
        bool runs;
        const char* message;   // in the output
    } cases[] = {
        {"a MegaROM cut short", truncated, true, "MegaROM type: ASCII/8kB (detected; -rom 4 to force)"},
        {"all FFh", Bytes(0x20000, 0xFF), false, "the file holds no cartridge header"},
        {"\"AB\" everywhere, 64 KB", Repeated("AB", 0x10000), true, "KONAMI/8kB MegaROM"},
        {"\"AB\" everywhere, 16 KB", Repeated("AB", 0x4000), true, "16kB plain ROM at 4000h-7FFFh"},
        {"4 MB of random bytes", Random(4 << 20, 1), false, "the file holds no cartridge header"},
        {"4 MB of random bytes behind \"AB\"", WithHeader(Random(4 << 20, 2)), true, "MegaROM type: ASCII/16kB"},
        {"64 KB of random bytes, header at 4000h", headerAt4000, true, "64kB plain ROM at 0000h-FFFFh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = MakeScratchDirectory("hostile");
        const std::string file = dir + "/hostile.rom";
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(c.image.data()),
                                                    std::streamsize(c.image.size()));
        MachineRun run;
        run.arguments = {file};
        run.frames = 100;
        RunMachine(run);
        EXPECT_EQ(run.status, c.runs ? 0 : 1);
        EXPECT_EQ(run.framesRun, c.runs ? 100 : 0);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        fs::remove_all(dir);
    }
}
