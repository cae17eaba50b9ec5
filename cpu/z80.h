// The Z80 processor: its register record, the bus it runs against and the
// operations of the run loop. The core knows nothing of the MSX: every bus
// operation goes through Z80Bus, so a flat 64 KB memory serves its tests.
#pragma once
#include <cstdint>

union Z80Pair {
    uint16_t w;
    struct { uint8_t l, h; } b;   // little-endian host
};

// The processor record, in the order the disk and tape traps rely on.
struct Z80Cpu {
    Z80Pair AF, BC, DE, HL, IX, IY, PC, SP;
    Z80Pair AltAF, AltBC, AltDE, AltHL;
    int IFF1 = 0;
    int IFF2 = 0;
    int Halted = 0;
    int IntMode = 0;
    uint8_t I = 0;
    uint32_t RCounter = 0;   // bits 0-6 of R
    uint8_t RStored = 0;     // bit 7 of R
};

constexpr int IrqNone = -1;

// What the processor needs of the machine around it. Opcode fetches and stack
// accesses go straight through PageTable; data reads test for FFFFh in line and
// only then call ReadSubslotRegister; data writes always call WriteMemory.
struct Z80Bus {
    uint8_t* PageTable[8] = {};
    void* context = nullptr;
    uint8_t (*ReadSubslotRegister)(void* context) = nullptr;
    void (*WriteMemory)(void* context, uint16_t address, uint8_t value) = nullptr;
    uint8_t (*InPort)(void* context, uint16_t port) = nullptr;
    void (*OutPort)(void* context, uint16_t port, uint8_t value) = nullptr;
    int (*LineTick)(void* context) = nullptr;   // returns an interrupt request code
    void (*BiosTrap)(void* context, Z80Cpu& cpu) = nullptr;
};

// One processor with its run-loop state. Several can exist side by side.
struct Z80 {
    Z80Cpu regs;
    Z80Bus bus;
    int32_t CycleCounter = 0;
    int32_t TickPeriod = 77;
    volatile int RunFlag = 1;
};

void ResetCpu(Z80& z);
int RunSlice(Z80& z);
uint16_t RunCpu(Z80& z);
void RaiseInterrupt(Z80& z, int code);
void AdjustCycleTables(int delta);
void BuildFlagTables();
