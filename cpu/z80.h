// SPDX-License-Identifier: GPL-3.0-or-later
// The Z80 processor: its register record, the bus it runs against and the
// operations of the run loop. The core knows nothing of the MSX: every bus
// operation goes through Z80Bus, so a flat 64 KB memory serves its tests.
#pragma once
#include <array>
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

// Flag bits of F. Bits 5 and 3 are never computed except by DAA.
constexpr uint8_t FlagS = 0x80;
constexpr uint8_t FlagZ = 0x40;
constexpr uint8_t FlagH = 0x10;
constexpr uint8_t FlagPV = 0x04;
constexpr uint8_t FlagN = 0x02;
constexpr uint8_t FlagC = 0x01;

constexpr int IrqNone = -1;

// What the processor needs of the machine around it. Opcode fetches and stack
// accesses go straight through PageTable; data reads test for FFFFh in line and
// only then call ReadSubslotRegister; data writes store through WritePage
// where the window is plain memory, and call WriteMemory elsewhere (a null
// window: ROM, mappers, hardware) and always at FFFFh. Every function must be
// set before the processor runs.
struct Z80Bus {
    uint8_t* PageTable[8] = {};
    uint8_t* WritePage[8] = {};
    void* context = nullptr;
    uint8_t (*ReadSubslotRegister)(void* context) = nullptr;
    void (*WriteMemory)(void* context, uint16_t address, uint8_t value) = nullptr;
    uint8_t (*InPort)(void* context, uint16_t port) = nullptr;
    void (*OutPort)(void* context, uint16_t port, uint8_t value) = nullptr;
    int (*LineTick)(void* context) = nullptr;   // returns an interrupt request code
    void (*BiosTrap)(void* context, Z80Cpu& cpu) = nullptr;
    // Ports that the busiest I/O goes through (a video chip's data and
    // control ports): DirectPortCount ports from DirectPortBase (low byte)
    // are written and read through these functions straight away, without
    // OutPort's or InPort's dispatch. They see the instruction's cycle
    // counter like OutPort and InPort, but may neither change it nor switch
    // the page table.
    uint8_t DirectPortBase = 0;
    uint8_t DirectPortCount = 0;   // at most MaxDirectPorts; 0: none
    static constexpr int MaxDirectPorts = 2;
    void (*DirectOut[MaxDirectPorts])(void* context, uint8_t value) = {};
    uint8_t (*DirectIn[MaxDirectPorts])(void* context) = {};
};

using Z80CycleTable = std::array<int32_t, 256>;

// A debugger's watch on the data the processor moves: data reads and writes
// (the stack's included, opcode and operand fetches not) at marked
// addresses. Only the processor record's path looks at it (the checked run
// loop, and the prefixed instructions); the fast run loop never does, so a
// watched run goes through RunSlicesChecked. Ports are watched at the bus's
// functions.
enum Z80Access : uint8_t { AccessRead = 1, AccessWrite = 2 };
struct Z80Watch {
    const uint8_t* memory = nullptr;   // 65536 marks of AccessRead and AccessWrite
    void* context = nullptr;
    // After the access, with the byte read or written.
    void (*Hit)(void* context, Z80Access kind, uint16_t address, uint8_t value) = nullptr;
};

// What a debugger asks of the checked run loop. Before runs ahead of each
// instruction whose address is marked, or of every instruction while every
// is set; when it returns false the loop returns at once, the instruction
// not run and the slice's cycles kept, and the next RunSlicesChecked goes on
// from there. Spent, when set, gets each instruction's address and the
// cycles it took (a slice end's interrupt acceptance goes to the address it
// leads to), so that the cycles of a run add up exactly.
struct Z80Check {
    const uint8_t* marks = nullptr;   // 65536 marks
    bool every = false;
    void* context = nullptr;
    bool (*Before)(void* context, uint16_t pc) = nullptr;
    void (*Spent)(void* context, uint16_t pc, int32_t cycles) = nullptr;
};

// Cycle costs as the Z80 has them, before the MSX's M1 wait state is added.
extern const Z80CycleTable DefaultCyclesMain;
extern const Z80CycleTable DefaultCyclesCb;
extern const Z80CycleTable DefaultCyclesEd;
extern const Z80CycleTable DefaultCyclesIndex;     // DD and FD
extern const Z80CycleTable DefaultCyclesIndexCb;   // DD CB and FD CB

// One processor with its run-loop state. Several can exist side by side: each
// has its own cycle tables, so adjusting one machine's leaves the others alone.
struct Z80 {
    Z80Cpu regs;
    Z80Bus bus;
    int32_t CycleCounter = 0;   // cycles left before the next LineTick
    int32_t TickPeriod = 77;
    // 1 while the run goes on; 0 ends it at the next slice end; RunReturn
    // has RunSlices (or RunSlicesChecked) return there with the run going
    // on, for a caller that switches between them.
    volatile int RunFlag = 1;
    // The machine's interrupt request line (FFh while a request stands,
    // IrqNone otherwise); EI takes a request that is still pending. Null
    // means no device can request an interrupt.
    const int* PendingIrq = nullptr;
    // Instructions started from the main table by the run loop and by EI (a
    // repetition of a block instruction, or a dropped DD/FD prefix, counts as
    // one); for statistics only.
    uint64_t InstructionCount = 0;
    Z80CycleTable CyclesMain = DefaultCyclesMain;
    Z80CycleTable CyclesCb = DefaultCyclesCb;
    Z80CycleTable CyclesEd = DefaultCyclesEd;
    Z80CycleTable CyclesIndex = DefaultCyclesIndex;
    Z80CycleTable CyclesIndexCb = DefaultCyclesIndexCb;
    // Set only while a checked run watches memory or ports.
    const Z80Watch* Watch = nullptr;
    // Set only during RunSlicesChecked, where EI leaves the instruction
    // after it to the checked loop (EiPending until it has run), so that
    // the debugger sees it as any other.
    const Z80Check* Check = nullptr;
    bool EiPending = false;
    uint16_t CheckedPc = 0;   // the address of the checked loop's instruction

};

constexpr int RunReturn = 2;

using Z80Handler = void (*)(Z80& z);
using Z80DispatchTable = std::array<Z80Handler, 256>;

// One handler per opcode byte, called after the byte is fetched and charged.
extern const Z80DispatchTable DispatchMain;
extern const Z80DispatchTable DispatchCb;
extern const Z80DispatchTable DispatchEd;
extern const Z80DispatchTable DispatchDd;
extern const Z80DispatchTable DispatchFd;
extern const Z80DispatchTable DispatchDdcb;
extern const Z80DispatchTable DispatchFdcb;

// Flag tables, filled by BuildFlagTables.
extern uint8_t ZSTable[256];
extern uint8_t ZSPTable[256];
extern uint16_t DaaTable[2048];   // AF after DAA, by A + 256 C + 512 H + 1024 N
// Every flag but C after INC and DEC, by result.
extern uint8_t IncFlags[256];
extern uint8_t DecFlags[256];

void ResetCpu(Z80& z);
int RunSlice(Z80& z);
uint16_t RunCpu(Z80& z);
// RunCpu for a machine that does its own slice end: after each slice,
// sliceEnd(context) takes the place of LineTick and the delivery of its
// request; the slices go on until RunFlag is 0 after one. The run loop stays
// entered across the slices.
using Z80SliceEnd = void (*)(void* context);
// For a machine that knows its coming slice ends ahead: passes at once over
// as many of them as would only count time (no event, no interrupt
// request, RunFlag untouched) and returns how many it passed. RunSlices asks
// it while the processor waits in HALT, and repeats the HALT once for each.
using Z80SkipQuietSlices = uint32_t (*)(void* context);
void RunSlices(Z80& z, Z80SliceEnd sliceEnd, void* context, Z80SkipQuietSlices skipQuiet = nullptr);
// RunSlices one instruction at a time on the processor record, asking the
// check before the instructions it marks. Slower, and exactly the same run:
// a debugger's way to run. Returns when RunFlag is 0 after a slice end, or
// when the check stops the run before an instruction.
void RunSlicesChecked(Z80& z, Z80SliceEnd sliceEnd, void* context, const Z80Check& check,
                      Z80SkipQuietSlices skipQuiet = nullptr);
void RaiseInterrupt(Z80& z, int code);
void AdjustCycleTables(Z80& z, int delta);
// Builds the flag tables the first time; later calls only test a flag.
extern bool FlagTablesUnbuilt;
void BuildFlagTablesOnce();
inline void BuildFlagTables() {
    if (FlagTablesUnbuilt) [[unlikely]]
        BuildFlagTablesOnce();
}
