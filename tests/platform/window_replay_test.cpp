// SPDX-License-Identifier: GPL-3.0-or-later
// A replay recorded in the window: tavo on a virtual X display, keys sent
// to it as a user types them (xdotool), recording started and stopped with
// its hot key and a screenshot taken with F8 while it records. Replayed by
// tavo-headless, the run ends with the same screenshot.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "state/replay.h"
#include "tests/machine/machine_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/machine_run.h"
#include "tests/support/picture_files.h"
#include "tests/support/run_program.h"
#include "tests/support/virtual_display.h"

namespace fs = std::filesystem;

namespace {

constexpr int TimeoutMs = 20000;
constexpr uint8_t SpacePress = 0x39;

// xdotool's keys for the window: "key NAME", "keydown NAME", "keyup NAME" or
// a pause in milliseconds.
struct Stroke {
    const char* action;
    const char* key;
    int pauseMs;
};

}  // namespace

TEST(WindowReplay, AReplayRecordedInTheWindowEndsWithItsScreenshot) {
#ifndef TAVO_HAVE_X11
    GTEST_SKIP() << "built without X11";
#else
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    const std::string xdotool = FindProgram("xdotool");
    if (xdotool.empty()) GTEST_SKIP() << "xdotool is not installed";
    machine_test::ScratchDir dir;
    VirtualDisplay display;
    std::string why;
    if (!StartVirtualDisplay(display, dir.path.string(), why)) GTEST_SKIP() << why;

    const std::string game = std::string(TAVO_TEST_DATA) + "/msx/msxlib-examples/games/examples/02snake/snake.rom";
    // Every frame drawn, so that F8 takes the frame after it as headless does;
    // F8 writes the MSX screen as a BMP in both programs.
    Child tavo = StartOnDisplay(display, dir.path.string(), dir.File("tavo.txt"),
                                {TAVO_BINARY_DIR "/tavo", "-uperiod", "1", "-shotformat", "bmp", "-msx1", game});
    ASSERT_TRUE(WaitForOutput(tavo, "any other key to start", TimeoutMs)) << OutputOf(tavo);
    Window window = 0;
    for (int waited = 0; !window && waited < TimeoutMs; waited += 100) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        window = FindProgramWindow(display.x);
    }
    ASSERT_NE(window, Window(0));
    auto send = [&](const std::string& args) { return Xdotool(display, args); };
    ASSERT_TRUE(send("windowfocus --sync " + std::to_string(window)));
    const Stroke strokes[] = {
        {"key", "space", 3000},                                   // answers the prompt; the game's title
        {"keydown", "Control_R", 0}, {"key", "F12", 0}, {"keyup", "Control_R", 500},
        {"keydown", "space", 500}, {"keyup", "space", 800},       // starts the game
        {"keydown", "Up", 300}, {"keyup", "Up", 300},
        {"keydown", "Left", 300}, {"keyup", "Left", 500},
        {"key", "F8", 500},
        {"keydown", "Control_R", 0}, {"key", "F12", 0}, {"keyup", "Control_R", 300},
        {"key", "F10", 0},
    };
    for (const Stroke& s : strokes) {
        EXPECT_TRUE(send(std::string(s.action) + " " + s.key));
        std::this_thread::sleep_for(std::chrono::milliseconds(s.pauseMs));
    }
    EXPECT_EQ(WaitForExit(tavo, TimeoutMs), 0) << OutputOf(tavo);
    StopVirtualDisplay(display);
    EXPECT_NE(OutputOf(tavo).find("Recording the input into Tavo0000.replay"), std::string::npos) << OutputOf(tavo);

    // What the keys did is in the replay.
    ReplayLog log;
    std::string error;
    ASSERT_TRUE(ReadReplayFile(dir.File("Tavo0000.replay"), log, error)) << error;
    bool spacePressed = false;
    for (const ReplayEvent& e : log.events) spacePressed |= e.kind == ReplayInput::Key && e.byte == SpacePress;
    EXPECT_TRUE(spacePressed);

    const std::string replayDir = dir.File("replayed");
    fs::create_directories(replayDir);
    ProgramResult replayed = RunHeadless("-verbose 0 -shotformat bmp --replay ../Tavo0000.replay", replayDir);
    ASSERT_EQ(replayed.status, 0) << replayed.output;
    Picture window_shot, replay_shot;
    ASSERT_TRUE(ReadBmp(dir.File("Tavo0000.bmp"), window_shot));
    ASSERT_TRUE(ReadBmp(replayDir + "/Tavo0000.bmp", replay_shot));
    std::string where;
    EXPECT_EQ(PixelDifferences(window_shot, replay_shot, where), 0) << where;
#endif
}
