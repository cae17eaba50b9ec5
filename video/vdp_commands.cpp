// Placeholder: the command engine is not built yet. Commands do nothing and
// no CPU transfer is ever running.
#include "video/vdp.h"

void ExecuteCommand(Machine&, uint8_t) {}
void CommandWriteStep(Machine&, uint8_t) {}
uint8_t CommandReadStep(Machine&) { return 0; }
int TransferCommand(const Machine&) { return 0; }
