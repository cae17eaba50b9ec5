// The video processor: registers, status, palette, VRAM and its line timing.
#pragma once
#include <cstdint>

struct Machine;

struct Vdp {
};

void VdpReset(Machine& m);
void VdpWriteData(Machine& m, uint8_t value);
void VdpWriteControl(Machine& m, uint8_t value);
void VdpWritePalette(Machine& m, uint8_t value);
void VdpWriteIndirect(Machine& m, uint8_t value);
uint8_t VdpReadData(Machine& m);
uint8_t VdpReadStatus(Machine& m);
// Called three times per scanline; returns an interrupt request code.
int LineTick(Machine& m);
