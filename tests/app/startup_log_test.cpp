// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up and shutdown log of whole runs of tavo-headless on the C-BIOS ROMs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

// A ROM directory holding the given system ROMs copied from the build.
std::string RomDirectory(std::initializer_list<const char*> names) {
    std::string dir = MakeScratchDirectory("roms");
    for (const char* name : names) {
        fs::path from = fs::path(TAVO_BINARY_DIR) / name;
        if (fs::exists(from)) fs::copy_file(from, fs::path(dir) / name);
    }
    return dir;
}

bool HaveCbios() {
    return fs::exists(fs::path(TAVO_BINARY_DIR) / "msx2.rom");
}

// Each expected line must appear in order; other lines may come between.
void ExpectInOrder(const std::string& output, const std::vector<std::string>& expected) {
    std::vector<std::string> lines = SplitLines(output);
    size_t at = 0;
    for (const std::string& want : expected) {
        while (at < lines.size() && lines[at].rfind(want, 0) != 0) at++;
        ASSERT_LT(at, lines.size()) << "missing, or out of order: \"" << want << "\"\n" << output;
        at++;
    }
}

}  // namespace

TEST(StartupLog, OneFrameOnTheDefaultMachine) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    std::string roms = RomDirectory({"msx2.rom", "msx2ext.rom", "disk.rom"});
    unsetenv("BLASTER");
    ProgramResult r = RunHeadless("--frames 1 --rom-dir " + roms);
    EXPECT_EQ(r.status, 0);
    ExpectInOrder(r.output, {
        "Allocating 8kB for empty space...OK",
        "Allocating 128kB for VRAM...OK",
        "Allocating 8x16kB RAM pages...OK",
        "Loading MSX2 ROMs:",
        "  Opening MSX2EXT.ROM...OK",
        "    MSX2 ROM Extension: allocating memory...loading...OK",
        "  Opening MSX2.ROM...OK",
        "    BIOS  ROM: allocating memory...loading...OK",
        "    BASIC ROM: allocating memory...loading...OK",
        "Patching BIOS ROM: 00E1..00E4..00E7..00EA..00ED..00F0..00F3...OK",
        "Found DISK.ROM: allocating memory...loading...OK",
        "Patching DiskROM: 4010..4013..4016..4019..401C..401F...OK",
        "Initializing memory mappers...OK",
        "Initializing VDP, PSG, and CPU...Allocating stack space... OK",
        "Allocating screen buffer...OK",
        "Detecting joystick...Not found",
        "Sound chips synthesised at 44100 Hz",
        "Next screenshot will be Tavo0000.bmp",
        "Initializing timer...",
        "Initializing keyboard...",
        "Press ESC to cancel, or any other key to start MSX emulation...",
        "Shutting down...",
        "EXITED at PC = ",
        "Deallocating memory...OK",
        "Closing images...OK",
    });
    fs::remove_all(roms);
}

TEST(StartupLog, MissingSystemRomEndsTheStart) {
    struct Case {
        const char* model;
        std::initializer_list<const char*> roms;
        const char* failure;
        const char* missing;
    } cases[] = {
        {"-msx2", {"msx2.rom"}, "  Opening MSX2EXT.ROM...FAILED", "msx2ext.rom"},
        {"-msx2", {"msx2ext.rom"}, "  Opening MSX2.ROM...FAILED", "msx2.rom"},
        {"-msx1", {}, "  Opening MSX.ROM...FAILED", "msx.rom"},
    };
    for (const Case& c : cases) {
        std::string roms = RomDirectory(c.roms);
        ProgramResult r = RunHeadless(std::string(c.model) + " --frames 1 --rom-dir " + roms);
        EXPECT_EQ(r.status, 1);   // the shutdown runs, and the process says it failed
        const std::string why = "  Cannot open " + roms + "/" + c.missing + ": No such file or directory";
        ExpectInOrder(r.output, {c.failure, why.c_str(), "Deallocating memory...OK", "Closing images...OK"});
        EXPECT_EQ(r.output.find("EXITED"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Press ESC"), std::string::npos) << r.output;
        fs::remove_all(roms);
    }
}

TEST(StartupLog, VerboseZeroIsSilentButForThePrompt) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    std::string roms = RomDirectory({"msx2.rom", "msx2ext.rom"});
    ProgramResult r = RunHeadless("-verbose 0 --frames 1 --rom-dir " + roms);
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> lines = SplitLines(r.output);
    ASSERT_EQ(lines.size(), 4u) << r.output;   // the banner and the prompt
    EXPECT_EQ(lines[3], "Press ESC to cancel, or any other key to start MSX emulation...");
    fs::remove_all(roms);
}

TEST(HotKeys, HeldF6WritesTheVdpRegisters) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    std::string dir = MakeScratchDirectory("f6");
    ProgramResult r = RunHeadless("--frames 60 --press 50:40:3", dir);   // 40h: F6
    EXPECT_EQ(r.status, 0);
    fs::path dump = fs::path(dir) / "VDP";
    ASSERT_TRUE(fs::exists(dump));
    ASSERT_EQ(fs::file_size(dump), 64u);
    std::FILE* f = std::fopen(dump.c_str(), "rb");
    uint8_t regs[64];
    ASSERT_EQ(std::fread(regs, 1, 64, f), 64u);
    std::fclose(f);
    EXPECT_NE(regs[1] & 0x40, 0);   // the BIOS has the display on by then
    fs::remove_all(dir);
}

TEST(Headless, SameInputsGiveTheSameFramesAndSound) {
    if (!HaveCbios()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    std::string dir = MakeScratchDirectory("same");
    const std::string run = "--frames 120 --type 60:ab --screenshot ";
    unsetenv("BLASTER");
    ProgramResult first = RunHeadless(run + "a.bmp --wav a.wav", dir);
    ProgramResult second = RunHeadless(run + "b.bmp --wav b.wav", dir);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(second.status, 0);
    auto read = [&](const char* name) {
        std::ifstream f(fs::path(dir) / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    };
    std::string shotA = read("a.bmp"), wavA = read("a.wav");
    EXPECT_GT(shotA.size(), 54u + 1024u);
    EXPECT_EQ(shotA, read("b.bmp"));
    // Whole blocks of 256 16-bit samples, 2.4 s of emulated time at 44100 Hz.
    const size_t block = 256 * 2, seconds = (wavA.size() - 44) / (44100 * 2);
    EXPECT_EQ((wavA.size() - 44) % block, 0u);
    EXPECT_EQ(seconds, 2u);
    EXPECT_EQ(wavA, read("b.wav"));
    fs::remove_all(dir);
}
