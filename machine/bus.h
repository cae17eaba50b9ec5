// SPDX-License-Identifier: GPL-3.0-or-later
// Connects the processor's bus to the machine: memory writes, the sub-slot
// register, I/O ports, the VDP's line timing and the ROM traps.
#pragma once
#include <cstdint>

struct Machine;

void ConnectBus(Machine& m);
// RunCpu for the machine: the same slices, with the sound and the VDP's
// LineTick called directly rather than through the bus. While the processor
// waits in HALT, the slice ends at which nothing happens are passed at once,
// or one by one as every other (for tests that compare the two). Returns PC.
enum class QuietSlices { Passed, OneByOne };
uint16_t RunMachineCpu(Machine& m, QuietSlices quiet = QuietSlices::Passed);
