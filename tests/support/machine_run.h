// Runs a whole machine inside the test process on the headless host, with the
// C-BIOS ROMs of the build, and lets the test look at it while it runs.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Machine;

struct MachineRun {
    std::vector<std::string> arguments;   // tavo options and file names
    std::string romDirectory;             // empty: the build directory
    int frames = 300;
    // What the user presses at the start prompt: Space starts, Esc cancels.
    std::vector<uint8_t> startKeys = {0x39, 0xB9};
    // Called at every frame interrupt with the frame number (1, 2, ...).
    std::function<void(Machine&, int)> atFrame;
    // Called when the run ended, before the machine is torn down.
    std::function<void(Machine&)> atEnd;
    // Filled by Run: what the program printed and its exit status.
    std::string output;
    int status = -1;
    int framesRun = 0;
};

void RunMachine(MachineRun& run);

// The build directory holds the C-BIOS ROMs under the system ROM names.
bool HaveCbiosRoms();

// An MSXgl program shows text in its own font, which keeps each character
// one code above ASCII: whether the VRAM holds that text.
bool MsxglScreenHolds(const Machine& m, const std::string& text);
