// SPDX-License-Identifier: GPL-3.0-or-later
// Slots, sub-slots, the page table the processor reads through and the RAM mapper.
//
// The Z80 sees four 16 KB pages; each shows one of four primary slots (port A8h).
// Slot 3 is expanded into four sub-slots chosen by the register at FFFFh. The RAM
// lives in slot 3-2 behind a mapper: ports FCh-FFh choose the 16 KB block of each
// page. The processor's own view is m.cpu.bus.PageTable: eight 8 KB windows.
#pragma once
#include <cstdint>

struct Machine;

constexpr int PageSize8k = 0x2000;
constexpr int RamBlockSize = 0x4000;
constexpr int MaxRamBlocks = 256;

struct MemoryState {
    // One 8 KB block of FFh standing for every place that holds no memory.
    uint8_t* EmptyPage = nullptr;
    // What every slot, sub-slot and 8 KB page shows. Slots 0-2 use sub-slot 0 only.
    uint8_t* SlotMap[4][4][8] = {};
    uint8_t PrimarySlotRegister = 0;
    uint8_t SubslotRegister = 0;
    uint8_t PageSlot[4] = {};
    uint8_t PageSubslot[4] = {};   // kept for every page, even one showing another slot
    bool PageWritable[4] = {};     // the page shows RAM of slot 3-2
    uint8_t* RamBlocks[MaxRamBlocks] = {};
    uint8_t RamMask = 0;
    uint8_t MapperRegisters[4] = {};
    // The painter ROM's four 16 KB pages when it was placed into a cartridge slot.
    uint8_t* PainterPages[4] = {};
    // Tavo's own cartridge that starts a binary tape (machine/tape_boot.h).
    uint8_t TapeBootBlock[PageSize8k] = {};
};

// Memory allocation at machine start: the shared empty block first (it also
// points every slot, RAM block and cartridge block at it), then, after the video
// memory, the RAM blocks and the mapper mask. Both print their start-up messages
// and return false when memory ran out.
bool AllocateEmptyPage(Machine& m);
bool AllocateRamBlocks(Machine& m);
// Releases the cartridge blocks, the RAM blocks, the system ROM pages (choice
// and painter pages included) and the empty block; safe after a failed start.
void ReleaseMachineMemory(Machine& m);

// Every page in slot 0, nothing writable, the RAM mapper showing blocks 3, 2, 1, 0.
void InitializeMemoryMap(Machine& m);
// The memory side of a hard reset: slot 0 everywhere and every RAM block cleared.
void ResetSlotsAndRam(Machine& m);

uint8_t ReadMemory(Machine& m, uint16_t address);
void WriteMemory(Machine& m, uint16_t address, uint8_t value);
uint8_t ReadSubslotRegister(Machine& m);
void WritePrimarySlot(Machine& m, uint8_t value);
uint8_t ReadPrimarySlot(Machine& m);
void WriteSubslotRegister(Machine& m, uint8_t value);
void WriteMapper(Machine& m, int page, uint8_t value);
uint8_t ReadMapper(Machine& m, int page);

// The smallest power of two not below n (1..256), minus 1: the mask that keeps
// a block number inside a memory of n blocks.
constexpr uint8_t BlockNumberMask(int n) {
    int size = 1;
    while (size < n) size <<= 1;
    return static_cast<uint8_t>(size - 1);
}

// Shows the RAM blocks the mapper registers choose in slot 3-2 (the page
// table follows with RefreshPage).
void ShowMapperBlocks(Machine& m);
// Shows page p (0..3) as its slot, sub-slot and the slot map now say: the two
// page-table windows and whether processor writes store into RAM.
void RefreshPage(Machine& m, int p);
