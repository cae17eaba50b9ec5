// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a whole machine inside the test process on the headless host, with the
// C-BIOS ROMs of the build, and lets the test look at it while it runs.
#pragma once
#include <string>

#include "tests/support/machine_session.h"

// Runs the machine with its output captured into run.output.
void RunMachine(MachineRun& run);

// Whether the VRAM holds these bytes: the text a program printed through the
// BIOS, in a text screen's name table.
bool VramHolds(const Machine& m, const std::string& codes);
// An MSXgl program shows text in its own font, which keeps each character
// one code above ASCII: whether the VRAM holds that text.
bool MsxglScreenHolds(const Machine& m, const std::string& text);
