// SPDX-License-Identifier: GPL-3.0-or-later
// The environment a .COM program expects: RAM in all four pages, the
// program at 0100h, JP to the end of programs at 0000h, JP to the DOS at
// 0005h (its address the top of the program's memory), the interrupt entry
// at 0038h, the command line's first two names as FCBs at 005Ch and 006Ch,
// the command tail at 0080h (also the transfer address).
#pragma once
#include <cstdint>
#include <string>

struct Machine;

namespace dos {

// RAM into page 0 (and page 1 too with allPages: not while the disk ROM
// runs there) with the system's entries at 0000h, 0005h and 0038h and the
// BIOS's inter-slot entries.
void EnterDosEnvironment(Machine& m, bool allPages = false);

enum class ProgramLoad : uint8_t { Loaded, NotFound, TooBig, DiskError };
// Loads NAME.COM from the current drive for the command line
// "NAME ARGUMENTS" and prepares its environment.
ProgramLoad LoadComProgram(Machine& m, const std::string& name, const std::string& arguments);

}  // namespace dos
