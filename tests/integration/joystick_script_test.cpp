// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted joystick reaches an MSX program through the PSG: our program
// reads register 14 for both ports every frame and prints each change to the
// printer port, which goes to a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/machine_run.h"
#include "tests/support/run_program.h"

namespace {

const std::string JoyEchoRom = std::string(TAVO_TEST_ROM_DIR) + "/joy_echo.rom";

// The lines the program printed: port 1 and port 2 bytes, in hexadecimal.
std::string ReportedBy(const std::string& options) {
    std::string dir = MakeScratchDirectory("joy");
    ProgramResult r = RunHeadless("--frames 300 " + options + " -printer joy.txt '" + JoyEchoRom + "'", dir);
    EXPECT_EQ(r.status, 0) << r.output;
    const bool supported = options.find("-joystick 0") == std::string::npos;
    EXPECT_EQ(r.output.find("Detecting joystick...Found\n") != std::string::npos, supported) << r.output;
    std::ifstream in(dir + "/joy.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove_all(dir);
    return text.str();
}

}  // namespace

TEST(JoystickScript, TheProgramReadsTheScriptedStickThroughThePsg) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    struct Case {
        const char* options;
        const char* expected;
    } cases[] = {
        // Up with trigger A, then right with trigger B, each back to rest.
        {"--joy 200:UP+A:5 --joy 230:right+b:3", "7F 3F\n6E 3F\n7F 3F\n57 3F\n7F 3F\n"},
        {"-joystick 2 --joy 200:DOWN+LEFT:4", "3F 7F\n3F 79\n3F 7F\n"},
        {"-joystick 1 -swapbuttons 1 --joy 200:A:2", "7F 3F\n5F 3F\n7F 3F\n"},
        // Unplugged for a while: at rest meanwhile, and taken up again.
        {"--joy 200:UNPLUGGED:5 --joy 220:LEFT:2", "7F 3F\n7B 3F\n7F 3F\n"},
        // Joystick support off: the ports keep their start value.
        {"-joystick 0 --joy 200:UP:5", "3F 3F\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReportedBy(c.options), c.expected) << c.options;
}
