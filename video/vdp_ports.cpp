// Placeholder: the video processor is not built yet.
#include "cpu/z80.h"
#include "video/vdp.h"

void VdpReset(Machine&) {}
void VdpWriteData(Machine&, uint8_t) {}
void VdpWriteControl(Machine&, uint8_t) {}
void VdpWritePalette(Machine&, uint8_t) {}
void VdpWriteIndirect(Machine&, uint8_t) {}
uint8_t VdpReadData(Machine&) { return 0xFF; }
uint8_t VdpReadStatus(Machine&) { return 0; }
int LineTick(Machine&) { return IrqNone; }
