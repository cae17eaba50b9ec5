// SPDX-License-Identifier: GPL-3.0-or-later
// Keys reach an MSX program through the BIOS: our echo program takes every
// character from CHGET and writes it to the printer port, which goes to a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "machine/machine.h"
#include "platform/headless/headless_platform.h"
#include "tests/support/machine_run.h"
#include "tests/support/run_program.h"

namespace {

const std::string EchoRom = std::string(TAVO_TEST_ROM_DIR) + "/key_echo.rom";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs tavo-headless on the echo program and returns what it printed.
std::string EchoedByHeadless(const std::string& options) {
    std::string dir = MakeScratchDirectory("echo");
    ProgramResult r = RunHeadless(options + " -printer echo.txt '" + EchoRom + "'", dir);
    EXPECT_EQ(r.status, 0) << r.output;
    std::string echoed = ReadFile(dir + "/echo.txt");
    std::filesystem::remove_all(dir);
    return echoed;
}

// Runs the echo program in this process; atFrame feeds the host's keyboard.
std::string EchoedInProcess(int frames, std::function<void(HeadlessHost&, int)> atFrame) {
    std::string dir = MakeScratchDirectory("echo");
    MachineRun run;
    run.frames = frames;
    run.arguments = {"-printer", dir + "/echo.txt", EchoRom};
    run.atFrame = [&](Machine& m, int frame) {
        atFrame(*static_cast<HeadlessHost*>(m.platform->context), frame);
    };
    RunMachine(run);
    EXPECT_EQ(run.framesRun, frames);
    std::string echoed = ReadFile(dir + "/echo.txt");
    std::filesystem::remove_all(dir);
    return echoed;
}

}  // namespace

TEST(KeyEcho, TypedTextArrivesExactlyOnEveryModelAndSpeed) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    std::string printable;
    for (char c = ' '; c <= '~'; c++) printable += c;
    const std::string typed = "--type " + ShellQuote("300:" + printable + "\\n");
    for (const char* model : {"-msx1", "-msx2", "-msx2+"}) {
        for (const char* speed : {"10", "100", "1000"}) {
            std::string echoed = EchoedByHeadless(std::string(model) + " -cpuspeed " + speed +
                                                  " --frames 1200 " + typed);
            EXPECT_EQ(echoed, printable + "\r") << model << " -cpuspeed " << speed;
        }
    }
}

TEST(KeyEcho, APressOfOneFrameArrivesWhateverTheFrame) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    // Seven frames apart, the presses fall on every phase of the BIOS's scan.
    std::string presses;
    for (int i = 0; i < 20; i++) presses += " --press " + std::to_string(300 + 7 * i) + ":SPACE:1";
    for (const char* speed : {"10", "100", "1000"}) {
        EXPECT_EQ(EchoedByHeadless(std::string("-cpuspeed ") + speed + " --frames 500" + presses),
                  std::string(20, ' '))
            << "-cpuspeed " << speed;
    }
}

TEST(KeyEcho, KeysPressedAndReleasedWithinOneFrameArriveOnce) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    struct Tap {
        int frame;
        std::vector<uint8_t> codes;
    } taps[] = {
        {300, {0x1E, 0x9E}},               // a
        {311, {0x30, 0xB0}},               // b
        {322, {0x2A, 0x2E, 0xAE, 0xAA}},   // Shift + c
        {333, {0x1E, 0x9E}},               // a again
        {344, {0x1C, 0x9C}},               // Return
    };
    // The Space that answered the start prompt is not among them.
    std::string echoed = EchoedInProcess(400, [&](HeadlessHost& host, int frame) {
        for (const Tap& t : taps)
            if (t.frame == frame) host.scanCodes.insert(host.scanCodes.end(), t.codes.begin(), t.codes.end());
    });
    EXPECT_EQ(echoed, "abCa\r");
}

TEST(KeyEcho, AHeldKeyStillRepeats) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    std::string echoed = EchoedInProcess(600, [](HeadlessHost& host, int frame) {
        if (frame == 300) host.scanCodes.push_back(0x1E);
        if (frame == 450) host.scanCodes.push_back(0x9E);
    });
    // After its delay the BIOS repeats the key at every keyboard scan, one in
    // three frames: 150 frames held give a few less than 50; nothing follows.
    EXPECT_GE(echoed.size(), 40u);
    EXPECT_LE(echoed.size(), 50u);
    EXPECT_EQ(std::count(echoed.begin(), echoed.end(), 'a'), std::ptrdiff_t(echoed.size()));
}
