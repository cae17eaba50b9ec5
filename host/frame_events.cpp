#include "host/host.h"

#include "machine/machine.h"

void HostFrameEvents(Machine&) {}

int SyncFrame(Machine& m) {
    return m.options.sync ? 1 : 2;
}
