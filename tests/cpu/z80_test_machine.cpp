// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/cpu/z80_test_machine.h"

#include <gtest/gtest.h>

namespace {

TestMachine& Of(void* context) {
    return *static_cast<TestMachine*>(context);
}

uint8_t ReadSubslot(void* context) {
    TestMachine& t = Of(context);
    return t.subslotRegisterIsMemory ? t.memory[0xFFFF] : t.subslotRegister;
}

void SwitchWindow(TestMachine& t) {
    if (t.switchTo) t.cpu.bus.PageTable[t.switchWindow] = t.switchTo;
}

void Write(void* context, uint16_t address, uint8_t value) {
    Of(context).busCycleCounters.push_back(Of(context).cpu.CycleCounter);
    Of(context).writes.push_back({address, value});
    Of(context).memory[address] = value;
    SwitchWindow(Of(context));
}

// A port reads back the high byte of its address, so tests see which address
// the instruction put on the bus.
uint8_t In(void* context, uint16_t port) {
    TestMachine& t = Of(context);
    t.busCycleCounters.push_back(t.cpu.CycleCounter);
    t.portReads.push_back(port);
    if (t.inputCount >= 0) return static_cast<uint8_t>(t.inputCount++ & 0x0F);
    return static_cast<uint8_t>(port >> 8);
}

template <uint8_t Port>
void DirectOut(void* context, uint8_t value) {
    TestMachine& t = Of(context);
    ++t.directAccesses;
    t.busCycleCounters.push_back(t.cpu.CycleCounter);
    t.portWrites.push_back({Port, value});
}

template <uint8_t Port>
uint8_t DirectIn(void* context) {
    TestMachine& t = Of(context);
    ++t.directAccesses;
    t.busCycleCounters.push_back(t.cpu.CycleCounter);
    t.portReads.push_back(Port);
    return static_cast<uint8_t>(t.inputCount++ & 0x0F);
}

void Out(void* context, uint16_t port, uint8_t value) {
    Of(context).busCycleCounters.push_back(Of(context).cpu.CycleCounter);
    Of(context).portWrites.push_back({port, value});
    SwitchWindow(Of(context));
}

int Tick(void* context) {
    ++Of(context).lineTicks;
    return Of(context).lineTickCode;
}

void Trap(void* context, Z80Cpu& cpu) {
    ++Of(context).traps;
    Of(context).trapPc = cpu.PC.w;
}

}  // namespace

TestMachine::TestMachine() {
    for (int i = 0; i < 8; ++i) cpu.bus.PageTable[i] = memory + i * 0x2000;
    cpu.bus.context = this;
    cpu.bus.ReadSubslotRegister = ReadSubslot;
    cpu.bus.WriteMemory = Write;
    cpu.bus.InPort = In;
    cpu.bus.OutPort = Out;
    cpu.bus.LineTick = Tick;
    cpu.bus.BiosTrap = Trap;
    cpu.PendingIrq = &pendingIrq;
    ResetCpu(cpu);
    cpu.regs.RCounter = 0;
}

void TestMachine::UseDirectPorts() {
    cpu.bus.DirectPortBase = 0x98;
    cpu.bus.DirectPortCount = 2;
    cpu.bus.DirectOut[0] = DirectOut<0x98>;
    cpu.bus.DirectOut[1] = DirectOut<0x99>;
    cpu.bus.DirectIn[0] = DirectIn<0x98>;
    cpu.bus.DirectIn[1] = DirectIn<0x99>;
}

void TestMachine::Poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) memory[address++] = b;
}

uint16_t TestMachine::Word(uint16_t address) const {
    return static_cast<uint16_t>(memory[address] | memory[static_cast<uint16_t>(address + 1)] << 8);
}

int TestMachine::RunCycles(int budget) {
    cpu.TickPeriod = 0;
    cpu.CycleCounter = budget;
    RunSlice(cpu);
    return budget - cpu.CycleCounter;
}

void ExpectSameRegisters(const Z80Cpu& a, const Z80Cpu& b) {
    const Z80Pair Z80Cpu::*pairs[] = {&Z80Cpu::AF,    &Z80Cpu::BC,    &Z80Cpu::DE,    &Z80Cpu::HL,
                                      &Z80Cpu::IX,    &Z80Cpu::IY,    &Z80Cpu::PC,    &Z80Cpu::SP,
                                      &Z80Cpu::AltAF, &Z80Cpu::AltBC, &Z80Cpu::AltDE, &Z80Cpu::AltHL};
    for (auto pair : pairs) EXPECT_EQ((a.*pair).w, (b.*pair).w);
    EXPECT_EQ(a.IFF1, b.IFF1);
    EXPECT_EQ(a.IFF2, b.IFF2);
    EXPECT_EQ(a.Halted, b.Halted);
    EXPECT_EQ(a.IntMode, b.IntMode);
    EXPECT_EQ(a.I, b.I);
    EXPECT_EQ(a.RCounter, b.RCounter);
    EXPECT_EQ(a.RStored, b.RStored);
}
