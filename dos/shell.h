// SPDX-License-Identifier: GPL-3.0-or-later
// Tavo's own command shell, for a disk without a system of its own: the
// prompt "A>", DIR, TYPE, CD, a drive change ("B:"), a .COM started by its name
// and AUTOEXEC.BAT at the start. It runs as the trap of the resident loop,
// one console step at a time; a program it loads starts when the trap
// answers with carry clear.
#pragma once
#include <deque>
#include <string>

struct Machine;
struct Z80Cpu;

namespace dos {

struct ShellState {
    bool started = false;          // AUTOEXEC.BAT looked for
    bool busy = false;             // a console operation under way
    bool reading = false;          // ... and it reads the command line
    std::deque<std::string> batch; // commands still to run from a batch file
    std::string pending;           // the command to run once the console is done
};

// The shell's trap: the next console step, or the next command.
void StepShell(Machine& m, Z80Cpu& cpu);

// The output of the built-in commands, for the console.
std::string DirectoryListing(Machine& m, const std::string& pattern);
std::string FileText(Machine& m, const std::string& name);

}  // namespace dos
