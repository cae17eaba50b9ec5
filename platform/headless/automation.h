// The automation runner's own options: how many frames to run, what to type,
// which keys to hold, and where to write the last frame and the sound.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/key_script.h"

struct Automation {
    long frames = -1;            // -1: run until the quit hot key
    std::string screenshot;
    std::string wav;
    std::string romDirectory;
    KeyScript keys;              // --type, --press and the hot key of --menu
    std::string menuInput;       // what the built-in menu reads, all --menu lines in order
    std::vector<std::string> tavoArguments;   // everything else, for the emulator
};

// Splits the command line into the runner's options and the emulator's; adds
// "-sync 0" and "-uperiod 1" unless given. False after printing an error.
bool ParseAutomation(int argc, char** argv, Automation& out);

// The scan codes that type one character: Shift around it when needed.
// False for characters the keyboard cannot type.
bool ScanCodesForCharacter(char c, std::vector<uint8_t>& press, std::vector<uint8_t>& release);
// A key name (SPACE, RETURN, ESC, UP, ..., F1..F5) or a set 1 code in hex.
bool ScanCodeForKeyName(const std::string& name, std::vector<uint8_t>& press,
                        std::vector<uint8_t>& release);
