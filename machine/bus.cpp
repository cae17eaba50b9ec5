// SPDX-License-Identifier: GPL-3.0-or-later
// The processor's bus points at the machine: the bus functions receive the
// machine as their context.
#include "machine/bus.h"

#include <algorithm>

#include "debug/debug_session.h"
#include "debug/debugger.h"
#include "machine/io_ports.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "sound/sound.h"
#include "storage/bios_trap.h"
#include "video/vdp.h"

namespace {

Machine& Owner(void* context) {
    return *static_cast<Machine*>(context);
}

uint8_t BusReadSubslotRegister(void* context) {
    return ReadSubslotRegister(Owner(context));
}

void BusWriteMemory(void* context, uint16_t address, uint8_t value) {
    WriteMemory(Owner(context), address, value);
}

uint8_t BusInPort(void* context, uint16_t port) {
    return InPort(Owner(context), port);
}

void BusOutPort(void* context, uint16_t port, uint8_t value) {
    OutPort(Owner(context), port, value);
}

// Emulated time moves on by a third of a scanline: the sound follows it.
int BusLineTick(void* context) {
    Machine& m = Owner(context);
    SoundLineTick(m);
    return LineTick(m);
}

void BusBiosTrap(void* context, Z80Cpu& cpu) {
    BiosTrap(Owner(context), cpu);
}

// The end of each slice, with the sound and the VDP's LineTick in line
// rather than through the bus: most slice ends only count.
void EndSlice(void* context) {
    Machine& m = Owner(context);
    SoundLineTick(m, m.sound);
    const int request = QuickLineTick(m, m.vdp);
    if (request != IrqNone) RaiseInterrupt(m.cpu, request);
    // Between two instructions with the line tick done: where a state is
    // taken and loaded (the run loop reloads the processor after this).
    if (m.state.requested) [[unlikely]] ServeStateRequests(m);
    if (m.debug) [[unlikely]] debugger::CheckSliceEnd(m);
}

// While the processor waits in HALT: the slice ends up to the next one at
// which the VDP or the sound has something to do, passed at once.
uint32_t SkipQuietSlices(void* context) {
    Machine& m = Owner(context);
    const int vdp = QuietLineTicks(m);
    if (vdp <= 0) return 0;
    const uint32_t n = std::min(uint32_t(vdp), QuietSoundTicks(m.sound));
    PassQuietLineTicks(m.vdp, int(n));
    PassQuietSoundTicks(m.sound, n);
    return n;
}

}  // namespace

uint16_t RunMachineCpu(Machine& m, QuietSlices quiet) {
    const Z80SkipQuietSlices skip = quiet == QuietSlices::Passed ? SkipQuietSlices : nullptr;
    // A debugger that changed what it watches has the run loop return, and
    // the run goes on through the loop it needs now.
    do {
        m.cpu.RunFlag = 1;
        if (m.debug && debugger::NeedsCheckedRun(*m.debug)) [[unlikely]]
            debugger::RunChecked(m, EndSlice, &m, skip);
        else
            RunSlices(m.cpu, EndSlice, &m, skip);
    } while (m.cpu.RunFlag == RunReturn);
    return m.cpu.regs.PC.w;
}

void ConnectBus(Machine& m) {
    Z80Bus& bus = m.cpu.bus;
    bus.context = &m;
    bus.ReadSubslotRegister = BusReadSubslotRegister;
    bus.WriteMemory = BusWriteMemory;
    bus.InPort = BusInPort;
    bus.OutPort = BusOutPort;
    bus.LineTick = BusLineTick;
    bus.BiosTrap = BusBiosTrap;
    ConnectDirectPorts(bus);
}
