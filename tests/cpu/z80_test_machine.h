// SPDX-License-Identifier: GPL-3.0-or-later
// A processor on a flat 64 KB memory with recording I/O: the bus the core's
// tests run against.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "cpu/z80.h"

struct TestMachine {
    Z80 cpu;
    uint8_t memory[0x10000] = {};
    // The sub-slot register reads back as this value, unlike the memory below
    // it, unless the test wants a plain flat memory.
    bool subslotRegisterIsMemory = false;
    uint8_t subslotRegister = 0x5A;
    int lineTickCode = IrqNone;   // what every LineTick returns
    int lineTicks = 0;
    int pendingIrq = IrqNone;
    int traps = 0;
    uint16_t trapPc = 0;
    struct Access { uint16_t address; uint8_t value; };
    std::vector<Access> writes, portWrites;
    std::vector<uint16_t> portReads;
    // The processor's cycle counter as each port access or bus write saw it.
    std::vector<int32_t> busCycleCounters;
    // When set, a port write or a write the bus takes shows this block in
    // window switchWindow, as a slot or mapper switch does.
    uint8_t* switchTo = nullptr;
    int switchWindow = 0;
    // When 0 or more, a port read returns this count (low four bits) and
    // steps it, whatever the port; otherwise the port's high byte.
    int inputCount = -1;
    // Accesses that came through the bus's direct ports (see UseDirectPorts).
    int directAccesses = 0;

    // Ports 98h and 99h as the bus's direct ports, recording into the same
    // lists as OutPort and InPort (port numbers without their high byte).
    void UseDirectPorts();

    TestMachine();
    TestMachine(const TestMachine&) = delete;
    TestMachine& operator=(const TestMachine&) = delete;

    // Stores bytes at an address (wrapping) without going through the bus.
    void Poke(uint16_t address, std::initializer_list<uint8_t> bytes);
    uint16_t Word(uint16_t address) const;
    // Runs one slice with the given budget and returns the cycles it used.
    int RunCycles(int budget);
    // Runs exactly one instruction of the run loop (a slice with no budget).
    int Step() { return RunCycles(0); }
};

// Every register, the interrupt state and R of two processors alike (as test
// expectations).
void ExpectSameRegisters(const Z80Cpu& a, const Z80Cpu& b);
