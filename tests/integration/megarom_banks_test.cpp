// SPDX-License-Identifier: GPL-3.0-or-later
// MegaROMs as large as their mapper addresses: our probe (roms/bank_probe.asm)
// selects every bank register value for the bank at 8000h and prints the bank
// number it finds there; every bank of the image holds its own number.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/machine_run.h"
#include "tests/support/run_program.h"

namespace {

constexpr int TagOffset = 0x1FF0;   // TAG of the probe

std::vector<char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The probe as bank 0, then banks 1..count-1, each tagged with its number.
std::vector<char> ProbeImage(int bankKb, int count) {
    const size_t bankSize = size_t(bankKb) * 1024;
    const std::string probe = "/bank_probe" + std::to_string(bankKb) + "k.rom";
    std::vector<char> image = ReadAll(std::string(TAVO_TEST_ROM_DIR) + probe);
    EXPECT_EQ(image.size(), bankSize);
    image.resize(bankSize * size_t(count), char(0xC9));
    for (int bank = 0; bank < count; ++bank) {
        image[bank * bankSize + TagOffset] = char(bank & 0xFF);
        image[bank * bankSize + TagOffset + 1] = char(bank >> 8);
    }
    return image;
}

}  // namespace

TEST(MegaRomBanks, EveryBankReadsBackThroughTheMapper) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    struct Case {
        const char* what;
        const char* romOption;   // empty: the type is detected
        int bankKb;
        int banks;
        int mask;   // the register bits that reach the ROM
    } cases[] = {
        {"4 MB ASCII-16", "-rom 5", 16, 256, 255},
        {"254 x 16 KB ASCII-16, detected", "", 16, 254, 255},
        {"1 MB ASCII-16 mirrored", "-rom 5", 16, 64, 63},
        {"2 MB ASCII-8", "-rom 4", 8, 256, 255},
        {"96 KB ASCII-8", "-rom 4", 8, 12, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = MakeScratchDirectory("banks");
        const std::vector<char> image = ProbeImage(c.bankKb, c.banks);
        std::ofstream(dir + "/probe.rom", std::ios::binary).write(image.data(), std::streamsize(image.size()));
        const ProgramResult run =
            RunHeadless(std::string("-msx2+ --frames 400 -printer banks.txt ") + c.romOption + " probe.rom", dir);
        ASSERT_EQ(run.status, 0) << run.output;
        std::string expected;
        for (int value = 0; value < 256; ++value) {
            const int bank = value & c.mask;
            char line[8];
            std::snprintf(line, sizeof line, "%04X\n", bank < c.banks ? bank : 0xFFFF);
            expected += line;
        }
        expected += "END\n";
        const std::vector<char> printed = ReadAll(dir + "/banks.txt");
        EXPECT_EQ(std::string(printed.begin(), printed.end()), expected);
        if (!*c.romOption) {
            EXPECT_NE(run.output.find("MegaROM type: ASCII/16kB (detected; -rom 5 to force)"), std::string::npos)
                << run.output;
        }
        std::filesystem::remove_all(dir);
    }
}
