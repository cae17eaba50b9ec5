// SPDX-License-Identifier: GPL-3.0-or-later
// A minimal CP/M machine around the Z80 core: 64 KB of flat memory, the
// program loaded at 0100h, BDOS console output (functions 2 and 9) served at
// 0005h through the trap opcode, and a jump to 0000h (warm boot) ending the
// run. Enough for the classic instruction exercisers.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "cpu/z80.h"

struct CpmMachine {
    Z80 cpu;
    uint8_t memory[0x10000] = {};
    FILE* console = stdout;        // where the program's output goes
    bool finished = false;
    uint64_t lineTicks = 0;
    uint64_t cyclesAtExit = 0;
    bool unservedReported[256] = {};

    CpmMachine();
    CpmMachine(const CpmMachine&) = delete;
    CpmMachine& operator=(const CpmMachine&) = delete;
};

// Loads a .COM file at 0100h; on failure returns false with a message.
bool LoadCpmProgram(CpmMachine& m, const char* path, std::string& error);

// Runs the loaded program until it jumps to 0000h (or calls BDOS function 0).
// Returns the cycles it ran.
uint64_t RunCpmProgram(CpmMachine& m);
