// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a whole machine inside the calling process on the headless host, with
// the C-BIOS ROMs of the build, and lets the caller look at it while it runs.
// The tests capture its output; the fuzz targets throw it away.
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

struct DebugSession;
struct EmuOptions;
struct Machine;
struct Platform;

struct MachineRun {
    std::vector<std::string> arguments;   // tavo options and file names
    std::string romDirectory;             // empty: the build directory
    int frames = 300;
    // What the user presses at the start prompt: Space starts, Esc cancels.
    std::vector<uint8_t> startKeys = {0x39, 0xB9};
    // Non-zero: the clock chip shows this moment plus the frames run, so
    // that runs repeat; zero: the host's time.
    time_t clockStart = 0;
    // Lines the console menu reads when it opens (none: the menu reads
    // standard input).
    std::string console;
    // Called after the options are read, before the machine is built;
    // false ends the start as failed.
    std::function<bool(EmuOptions&)> adjustOptions;
    // Called before the first instruction; false ends the start as failed.
    std::function<bool(Machine&)> beforeRun;
    // Called at every frame interrupt with the frame number (1, 2, ...).
    std::function<void(Machine&, int)> atFrame;
    // A debugging session the machine runs with, and what is done each time
    // its debugger stops the run (true runs on).
    DebugSession* debug = nullptr;
    std::function<bool(Machine&)> atDebugStop;
    // Called when the run ended, before the machine is torn down.
    std::function<void(Machine&)> atEnd;
    // Changes the headless host before the run, to stand for another host.
    std::function<void(Platform&)> setUpPlatform;
    // Every slice end taken one by one, none passed at once during a HALT.
    bool sliceEndsOneByOne = false;
    // The sound output kept (as the headless host keeps it for --wav) and
    // handed back in audio.
    bool keepAudio = false;
    std::vector<uint8_t> audio;
    // Filled by the run: what the program printed (when captured), its exit
    // status and the frames that ran.
    std::string output;
    int status = -1;
    int framesRun = 0;
};

// Runs tavo for run.frames frames, then presses the quit key. around calls
// the program's main given to it and returns its status (so that it can
// capture or silence the output).
void RunMachineSession(MachineRun& run, const std::function<int(const std::function<int()>&)>& around);

// The build directory holds the C-BIOS ROMs under the system ROM names.
bool HaveCbiosRoms();
