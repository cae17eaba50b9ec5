// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cpm/cpm_machine.h"

#include <initializer_list>

namespace {

constexpr uint16_t ProgramStart = 0x0100;
constexpr uint16_t BdosEntry = 0xFE00;   // also the top of the program area
constexpr uint16_t WarmBootEntry = 0xFF00;

CpmMachine& Of(void* context) {
    return *static_cast<CpmMachine*>(context);
}

uint8_t ReadSubslot(void* context) {
    return Of(context).memory[0xFFFF];
}

void Write(void* context, uint16_t address, uint8_t value) {
    Of(context).memory[address] = value;
}

uint8_t In(void*, uint16_t) {
    return 0xFF;
}

void Out(void*, uint16_t, uint8_t) {
}

int Tick(void* context) {
    ++Of(context).lineTicks;
    return IrqNone;
}

void Finish(CpmMachine& m) {
    m.finished = true;
    m.cpu.RunFlag = 0;
    Z80& z = m.cpu;
    m.cyclesAtExit = (m.lineTicks + 1) * static_cast<uint64_t>(z.TickPeriod) - static_cast<uint64_t>(z.CycleCounter);
}

void PrintString(CpmMachine& m, uint16_t address) {
    for (int n = 0; n < 0x10000 && m.memory[address] != '$'; ++n) fputc(m.memory[address++], m.console);
}

// Both entry points are ED FE followed by RET (BDOS) or HALT (warm boot); PC
// is past the FE byte.
void Trap(void* context, Z80Cpu& cpu) {
    CpmMachine& m = Of(context);
    if (cpu.PC.w != BdosEntry + 2) {
        Finish(m);
        return;
    }
    uint8_t function = cpu.BC.b.l;
    switch (function) {
    case 0: Finish(m); break;
    case 2: fputc(cpu.DE.b.l, m.console); break;
    case 9: PrintString(m, cpu.DE.w); break;
    default:
        if (!m.unservedReported[function]) {
            fprintf(stderr, "tavo-cpm: BDOS function %d is not served\n", function);
            m.unservedReported[function] = true;
        }
        break;
    }
}

void Store(CpmMachine& m, uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) m.memory[address++] = b;
}

}  // namespace

CpmMachine::CpmMachine() {
    for (int i = 0; i < 8; ++i) cpu.bus.PageTable[i] = cpu.bus.WritePage[i] = memory + i * 0x2000;
    cpu.bus.context = this;
    cpu.bus.ReadSubslotRegister = ReadSubslot;
    cpu.bus.WriteMemory = Write;
    cpu.bus.InPort = In;
    cpu.bus.OutPort = Out;
    cpu.bus.LineTick = Tick;
    cpu.bus.BiosTrap = Trap;
    // 0000h: JP warm boot; 0005h: JP BDOS, whose address also tells the
    // program where its memory ends.
    Store(*this, 0x0000, {0xC3, WarmBootEntry & 0xFF, WarmBootEntry >> 8});
    Store(*this, 0x0005, {0xC3, BdosEntry & 0xFF, BdosEntry >> 8});
    Store(*this, BdosEntry, {0xED, 0xFE, 0xC9});
    Store(*this, WarmBootEntry, {0xED, 0xFE, 0x76});
}

bool LoadCpmProgram(CpmMachine& m, const char* path, std::string& error) {
    FILE* f = fopen(path, "rb");
    if (!f) {
        error = std::string("cannot open ") + path;
        return false;
    }
    size_t room = BdosEntry - ProgramStart;
    size_t size = fread(m.memory + ProgramStart, 1, room, f);
    bool tooLarge = size == room && fgetc(f) != EOF;
    fclose(f);
    if (tooLarge) {
        error = std::string(path) + " does not fit below the BDOS at FE00h";
        return false;
    }
    return true;
}

uint64_t RunCpmProgram(CpmMachine& m) {
    ResetCpu(m.cpu);
    m.cpu.regs.PC.w = ProgramStart;
    // A RET from the program returns to 0000h: a warm boot.
    m.cpu.regs.SP.w = BdosEntry - 2;
    Store(m, BdosEntry - 2, {0x00, 0x00});
    // RunCpu with the tick counted directly: it never requests an interrupt.
    RunSlices(m.cpu, [](void* context) { Tick(context); }, &m);
    return m.cyclesAtExit;
}
