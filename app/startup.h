// Building the machine, running it, and tearing it down in a fixed order with
// the start-up and shutdown log.
#pragma once

struct Machine;

bool StartMachine(Machine& m);
void ShutdownMachine(Machine& m);
bool PlatformStart(Machine& m);
void PlatformStop(Machine& m);
void ResetMachine(Machine& m, bool hard);

// The limits the machine start puts on the options (processor speed, line
// delay, model, RAM and VRAM sizes) and the resulting cycles per line tick.
void LimitMachineOptions(Machine& m);
int ComputeTickPeriod(int cpuspeed, int ifreq);
