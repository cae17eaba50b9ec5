// Connects the processor's bus to the machine: memory writes, the sub-slot
// register, I/O ports, the VDP's line timing and the ROM traps.
#pragma once

struct Machine;

void ConnectBus(Machine& m);
