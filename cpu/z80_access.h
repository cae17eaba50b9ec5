// SPDX-License-Identifier: GPL-3.0-or-later
// What every instruction handler shares: the four kinds of memory access, the
// register selectors used to specialise handlers per operand, and the flag
// arithmetic. Internal to the processor core.
#pragma once
#include <bit>
#include <cstring>
#include <type_traits>

#include "cpu/z80.h"

// The handlers' building blocks are always inlined: the run loop is one large
// function, and a block left out of line would take the run loop's copies of
// the program counter and the cycle counter out of the host's registers.
#define Z80_INLINE [[gnu::always_inline]] inline

static_assert(std::endian::native == std::endian::little, "words are loaded and stored in the Z80's byte order");

// The run loop keeps the program counter and the cycle counter in a copy of
// its own, which the host compiler holds in registers across the slice; they
// go back into the processor record around what works on the record itself
// (prefixed instructions, EI and the traps behind them) and at the end of the
// slice. Every instruction it starts is one step of R, so R is not counted
// apart: at a store, the instructions begun since the last one are added to
// R and to the count of instructions.
//
// The program counter is held as the 8 KB window it lies in (its base
// address and the block the page table shows there) and the offset in it, so
// that a fetch is one comparison and one load. Steps and relative jumps move
// the offset alone; a fetch whose offset has left the window (past its end,
// or below its start, where the unsigned offset is huge) finds the window
// anew. Whatever may switch the page table (a port write, a write outside
// plain memory) is followed by finding the window anew as well. The bus
// functions see the cycle counter of their instruction: the sound chips stamp
// their register writes with it.
struct Z80Fast {
    static constexpr uint32_t WindowSize = 0x2000;

    Z80Cpu& regs;
    Z80Bus& bus;
    Z80& home;
    const uint8_t* code;   // the block shown in the program counter's window
    uint32_t offset;       // the program counter's offset in that window
    uint32_t window;       // the window's base address
    int32_t CycleCounter;
    uint32_t started = 0;   // instructions begun by the run loop since the last store

    explicit Z80Fast(Z80& z) : regs(z.regs), bus(z.bus), home(z), CycleCounter(z.CycleCounter) {
        Enter(z.regs.PC.w);
    }
    [[gnu::always_inline]] uint16_t PC() const { return static_cast<uint16_t>(window + offset); }
    [[gnu::always_inline]] void Enter(uint16_t pc) {
        window = pc & ~(WindowSize - 1);
        offset = pc & (WindowSize - 1);
        code = bus.PageTable[pc >> 13];
    }
    [[gnu::always_inline]] void Store() {
        regs.PC.w = PC();
        regs.RCounter += started;
        home.InstructionCount += started;
        started = 0;
        home.CycleCounter = CycleCounter;
    }
    [[gnu::always_inline]] void Load() {
        Enter(regs.PC.w);
        CycleCounter = home.CycleCounter;
    }
    // Around a bus function: it sees the cycle counter of the instruction,
    // and may have switched the program counter's window.
    [[gnu::always_inline]] void BeforeBus() { home.CycleCounter = CycleCounter; }
    [[gnu::always_inline]] void AfterBus() {
        CycleCounter = home.CycleCounter;
        Enter(PC());
    }
};

Z80_INLINE uint16_t CurrentPC(const Z80& z) {
    return z.regs.PC.w;
}

Z80_INLINE uint16_t CurrentPC(const Z80Fast& z) {
    return z.PC();
}

Z80_INLINE void JumpTo(Z80& z, uint16_t address) {
    z.regs.PC.w = address;
}

Z80_INLINE void JumpTo(Z80Fast& z, uint16_t address) {
    z.Enter(address);
}

// PC += delta (modulo 65536): skipped operands, relative jumps, HALT's step back.
Z80_INLINE void StepPC(Z80& z, int delta) {
    z.regs.PC.w = static_cast<uint16_t>(z.regs.PC.w + delta);
}

Z80_INLINE void StepPC(Z80Fast& z, int delta) {
    z.offset += static_cast<uint32_t>(delta);
}

Z80_INLINE void RunOnRecord(Z80& z, void (*handler)(Z80&)) {
    handler(z);
}

Z80_INLINE void RunOnRecord(Z80Fast& z, void (*handler)(Z80&)) {
    z.Store();
    handler(z.home);
    z.Load();
}

Z80_INLINE void BeforeBus(Z80&) {}
Z80_INLINE void AfterBus(Z80&) {}
Z80_INLINE void BeforeBus(Z80Fast& z) {
    z.BeforeBus();
}
Z80_INLINE void AfterBus(Z80Fast& z) {
    z.AfterBus();
}

// Opcodes, operands, displacements and jump targets: straight from the page
// table, no FFFFh case.
Z80_INLINE uint8_t FetchByte(Z80& z) {
    uint16_t pc = z.regs.PC.w++;
    return z.bus.PageTable[pc >> 13][pc & 0x1FFF];
}

Z80_INLINE uint8_t FetchByte(Z80Fast& z) {
    if (z.offset >= Z80Fast::WindowSize) [[unlikely]]
        z.Enter(z.PC());
    return z.code[z.offset++];
}

// A word that lies inside one 8 KB window is read or written in one host
// access; only one that straddles two windows takes two.
constexpr bool WordInWindow(uint16_t address) {
    return (address & 0x1FFF) != 0x1FFF;
}

Z80_INLINE uint16_t LoadWord(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

Z80_INLINE void StoreWord(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, 2);
}

Z80_INLINE uint16_t FetchWord(Z80& z) {
    const uint16_t at = z.regs.PC.w;
    if (WordInWindow(at)) [[likely]] {
        z.regs.PC.w = static_cast<uint16_t>(at + 2);
        return LoadWord(&z.bus.PageTable[at >> 13][at & 0x1FFF]);
    }
    uint8_t low = FetchByte(z);
    return static_cast<uint16_t>(low | FetchByte(z) << 8);
}

Z80_INLINE uint16_t FetchWord(Z80Fast& z) {
    if (z.offset < Z80Fast::WindowSize - 1) [[likely]] {
        uint16_t v = LoadWord(z.code + z.offset);
        z.offset += 2;
        return v;
    }
    uint8_t low = FetchByte(z);
    return static_cast<uint16_t>(low | FetchByte(z) << 8);
}

// Whether a debugger watches this access path: the run loop's copy is never
// watched (a watched run goes through the checked loop, on the record).
template <class Z>
Z80_INLINE bool Watched(const Z& z) {
    if constexpr (std::is_same_v<Z, Z80>) return z.Watch != nullptr;
    else return false;
}

// The access noted where a debugger watches its address.
Z80_INLINE void NoteAccess(const Z80& z, Z80Access kind, uint16_t address, uint8_t value) {
    const Z80Watch& w = *z.Watch;
    if (w.memory[address] & kind) [[unlikely]] w.Hit(w.context, kind, address, value);
}

template <class Z>
Z80_INLINE void Note(const Z& z, Z80Access kind, uint16_t address, uint8_t value) {
    if constexpr (std::is_same_v<Z, Z80>) {
        if (z.Watch) [[unlikely]] NoteAccess(z, kind, address, value);
    }
}

// Data reads: only FFFFh, the sub-slot register, calls into the machine.
template <class Z>
Z80_INLINE uint8_t ReadMemory(Z& z, uint16_t address) {
    if (address == 0xFFFF || Watched(z)) [[unlikely]] {
        const uint8_t v = address == 0xFFFF ? z.bus.ReadSubslotRegister(z.bus.context)
                                            : z.bus.PageTable[address >> 13][address & 0x1FFF];
        Note(z, AccessRead, address, v);
        return v;
    }
    return z.bus.PageTable[address >> 13][address & 0x1FFF];
}

// Neither byte of a word read in one access may be FFFFh.
template <class Z>
Z80_INLINE uint16_t ReadWord(Z& z, uint16_t address) {
    if (address < 0xFFFE && WordInWindow(address) && !Watched(z)) [[likely]]
        return LoadWord(&z.bus.PageTable[address >> 13][address & 0x1FFF]);
    uint8_t low = ReadMemory(z, address);
    return static_cast<uint16_t>(low | ReadMemory(z, static_cast<uint16_t>(address + 1)) << 8);
}

// Outside plain memory (ROM, mapper registers, hardware) and at FFFFh the
// machine takes the write, and may switch the page table.
template <class Z>
Z80_INLINE void WriteMemory(Z& z, uint16_t address, uint8_t value) {
    uint8_t* page = z.bus.WritePage[address >> 13];
    if (page && address != 0xFFFF) [[likely]] {
        page[address & 0x1FFF] = value;
    } else {
        BeforeBus(z);
        z.bus.WriteMemory(z.bus.context, address, value);
        AfterBus(z);
    }
    Note(z, AccessWrite, address, value);
}

// Which of the bus's direct ports a port is, or DirectPortCount and above
// for none.
template <class Z>
Z80_INLINE unsigned DirectPort(const Z& z, uint16_t port) {
    return static_cast<uint8_t>(port - z.bus.DirectPortBase);
}

// A direct port sees the cycle counter too, but switches no page table: the
// program counter's window stands.
template <class Z>
Z80_INLINE uint8_t InPort(Z& z, uint16_t port) {
    BeforeBus(z);
    const unsigned direct = DirectPort(z, port);
    if (direct < z.bus.DirectPortCount) return z.bus.DirectIn[direct](z.bus.context);
    uint8_t v = z.bus.InPort(z.bus.context, port);
    AfterBus(z);
    return v;
}

template <class Z>
Z80_INLINE void OutPort(Z& z, uint16_t port, uint8_t value) {
    BeforeBus(z);
    const unsigned direct = DirectPort(z, port);
    if (direct < z.bus.DirectPortCount) {
        z.bus.DirectOut[direct](z.bus.context, value);
        return;
    }
    z.bus.OutPort(z.bus.context, port, value);
    AfterBus(z);
}

template <class Z>
Z80_INLINE void WriteWord(Z& z, uint16_t address, uint16_t value) {
    uint8_t* page = z.bus.WritePage[address >> 13];
    if (page && address < 0xFFFE && WordInWindow(address) && !Watched(z)) [[likely]] {
        StoreWord(&page[address & 0x1FFF], value);
        return;
    }
    WriteMemory(z, address, static_cast<uint8_t>(value));
    WriteMemory(z, static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
}

// The stack goes straight through the page table too: no sub-slot register,
// no write protection, no mapper side effects.
template <class Z>
Z80_INLINE uint8_t& StackByte(Z& z, uint16_t address) {
    return z.bus.PageTable[address >> 13][address & 0x1FFF];
}

// A stack byte of a watched run, noted like any data access.
Z80_INLINE void WatchedStackWrite(Z80& z, uint16_t address, uint8_t value) {
    StackByte(z, address) = value;
    NoteAccess(z, AccessWrite, address, value);
}

Z80_INLINE uint8_t WatchedStackRead(Z80& z, uint16_t address) {
    const uint8_t value = StackByte(z, address);
    NoteAccess(z, AccessRead, address, value);
    return value;
}

template <class Z>
Z80_INLINE void Push(Z& z, uint16_t value) {
    uint16_t sp = z.regs.SP.w -= 2;
    if constexpr (std::is_same_v<Z, Z80>) {
        if (z.Watch) [[unlikely]] {
            WatchedStackWrite(z, static_cast<uint16_t>(sp + 1), static_cast<uint8_t>(value >> 8));
            WatchedStackWrite(z, sp, static_cast<uint8_t>(value));
            return;
        }
    }
    if (WordInWindow(sp)) [[likely]] {
        StoreWord(&StackByte(z, sp), value);
        return;
    }
    StackByte(z, sp) = static_cast<uint8_t>(value);
    StackByte(z, static_cast<uint16_t>(sp + 1)) = static_cast<uint8_t>(value >> 8);
}

template <class Z>
Z80_INLINE uint16_t Pop(Z& z) {
    uint16_t sp = z.regs.SP.w;
    z.regs.SP.w = static_cast<uint16_t>(sp + 2);
    if constexpr (std::is_same_v<Z, Z80>) {
        if (z.Watch) [[unlikely]] {
            const uint8_t low = WatchedStackRead(z, sp);
            return static_cast<uint16_t>(low | WatchedStackRead(z, static_cast<uint16_t>(sp + 1)) << 8);
        }
    }
    if (WordInWindow(sp)) [[likely]] return LoadWord(&StackByte(z, sp));
    return static_cast<uint16_t>(StackByte(z, sp) | StackByte(z, static_cast<uint16_t>(sp + 1)) << 8);
}

// Runs the next instruction through the main table, as the run loop does.
Z80_INLINE void ExecuteNext(Z80& z) {
    ++z.regs.RCounter;
    uint8_t op = FetchByte(z);
    z.CycleCounter -= z.CyclesMain[op];
    DispatchMain[op](z);
}

// Which register pair stands for HL: HL itself, or IX after DD, IY after FD.
enum IndexKind { UseHL = 0, UseIX = 1, UseIY = 2 };

template <int Ix>
Z80_INLINE Z80Pair& IndexPair(Z80Cpu& c) {
    if constexpr (Ix == UseIX) return c.IX;
    else if constexpr (Ix == UseIY) return c.IY;
    else return c.HL;
}

// The 8-bit register of an opcode's three-bit field (B C D E H L - A); under an
// index prefix H and L stand for the index register's halves.
template <int R, int Ix = UseHL>
Z80_INLINE uint8_t& Reg8(Z80Cpu& c) {
    static_assert(R != 6, "field 6 is the memory operand");
    if constexpr (R == 0) return c.BC.b.h;
    else if constexpr (R == 1) return c.BC.b.l;
    else if constexpr (R == 2) return c.DE.b.h;
    else if constexpr (R == 3) return c.DE.b.l;
    else if constexpr (R == 4) return IndexPair<Ix>(c).b.h;
    else if constexpr (R == 5) return IndexPair<Ix>(c).b.l;
    else return c.AF.b.h;
}

// The register pair of an opcode's two-bit field (BC DE HL SP), HL indexed.
template <int P, int Ix = UseHL>
Z80_INLINE Z80Pair& Pair(Z80Cpu& c) {
    if constexpr (P == 0) return c.BC;
    else if constexpr (P == 1) return c.DE;
    else if constexpr (P == 2) return IndexPair<Ix>(c);
    else return c.SP;
}

// The address of the memory operand: (HL), or (IX+d) with d fetched here.
template <int Ix, class Z>
Z80_INLINE uint16_t OperandAddress(Z& z) {
    if constexpr (Ix == UseHL) {
        return z.regs.HL.w;
    } else {
        auto d = static_cast<int8_t>(FetchByte(z));
        return static_cast<uint16_t>(IndexPair<Ix>(z.regs).w + d);
    }
}

// Condition field cc: NZ Z NC C PO PE P M.
template <int Cc>
Z80_INLINE bool Condition(const Z80Cpu& c) {
    constexpr uint8_t masks[4] = {FlagZ, FlagC, FlagPV, FlagS};
    bool set = (c.AF.b.l & masks[Cc >> 1]) != 0;
    return (Cc & 1) ? set : !set;
}

// 8-bit arithmetic: S and Z from the result, H and C from the carries the
// host's own arithmetic leaves in the wider result, V from the signs.
Z80_INLINE uint8_t AddFlags(int a, int v, int r) {
    return static_cast<uint8_t>(ZSTable[r & 0xFF] | ((a ^ v ^ r) & FlagH) |
                                (((a ^ ~v) & (a ^ r) & 0x80) >> 5) | ((r >> 8) & FlagC));
}

Z80_INLINE uint8_t SubFlags(int a, int v, int r) {
    return static_cast<uint8_t>(ZSTable[r & 0xFF] | ((a ^ v ^ r) & FlagH) |
                                (((a ^ v) & (a ^ r) & 0x80) >> 5) | FlagN | ((r >> 8) & FlagC));
}

// The eight accumulator operations of field y: ADD ADC SUB SBC AND XOR OR CP.
template <int Y>
Z80_INLINE void Alu(Z80Cpu& c, uint8_t v) {
    int a = c.AF.b.h;
    if constexpr (Y == 0 || Y == 1) {
        int r = a + v + (Y == 1 ? (c.AF.b.l & FlagC) : 0);
        c.AF.b.l = AddFlags(a, v, r);
        c.AF.b.h = static_cast<uint8_t>(r);
    } else if constexpr (Y == 2 || Y == 3 || Y == 7) {
        int r = a - v - (Y == 3 ? (c.AF.b.l & FlagC) : 0);
        c.AF.b.l = SubFlags(a, v, r);
        if constexpr (Y != 7) c.AF.b.h = static_cast<uint8_t>(r);
    } else {
        uint8_t r = Y == 4 ? (a & v) : Y == 5 ? (a ^ v) : (a | v);
        c.AF.b.h = r;
        c.AF.b.l = static_cast<uint8_t>(ZSPTable[r] | (Y == 4 ? FlagH : 0));
    }
}

Z80_INLINE uint8_t Increment(Z80Cpu& c, uint8_t v) {
    auto r = static_cast<uint8_t>(v + 1);
    c.AF.b.l = static_cast<uint8_t>((c.AF.b.l & FlagC) | IncFlags[r]);
    return r;
}

Z80_INLINE uint8_t Decrement(Z80Cpu& c, uint8_t v) {
    auto r = static_cast<uint8_t>(v - 1);
    c.AF.b.l = static_cast<uint8_t>((c.AF.b.l & FlagC) | DecFlags[r]);
    return r;
}

// ADD HL,rr (and ADD IX/IY): S, Z and P/V kept, bits 5 and 3 cleared.
Z80_INLINE uint16_t Add16(Z80Cpu& c, uint16_t a, uint16_t v) {
    uint32_t r = uint32_t{a} + v;
    c.AF.b.l = static_cast<uint8_t>((c.AF.b.l & (FlagS | FlagZ | FlagPV)) | (((a ^ v ^ r) >> 8) & FlagH) |
                                    (r >> 16));
    return static_cast<uint16_t>(r);
}

// The CB rotate and shift group of field y: RLC RRC RL RR SLA SRA SLL SRL.
template <int Y>
Z80_INLINE uint8_t Shift(Z80Cpu& c, uint8_t v) {
    uint8_t r, out;
    if constexpr (Y == 0) { out = v >> 7; r = static_cast<uint8_t>(v << 1 | out); }
    else if constexpr (Y == 1) { out = v & 1; r = static_cast<uint8_t>(v >> 1 | out << 7); }
    else if constexpr (Y == 2) { out = v >> 7; r = static_cast<uint8_t>(v << 1 | (c.AF.b.l & FlagC)); }
    else if constexpr (Y == 3) { out = v & 1; r = static_cast<uint8_t>(v >> 1 | (c.AF.b.l & FlagC) << 7); }
    else if constexpr (Y == 4) { out = v >> 7; r = static_cast<uint8_t>(v << 1); }
    else if constexpr (Y == 5) { out = v & 1; r = static_cast<uint8_t>((v >> 1) | (v & 0x80)); }
    else if constexpr (Y == 6) { out = v >> 7; r = static_cast<uint8_t>(v << 1 | 1); }
    else { out = v & 1; r = v >> 1; }
    c.AF.b.l = static_cast<uint8_t>(ZSPTable[r] | out);
    return r;
}

// BIT b: H set, C kept, Z for a clear bit, S only for a set bit 7; P/V, N and
// bits 5 and 3 cleared.
template <int B>
Z80_INLINE void TestBit(Z80Cpu& c, uint8_t v) {
    uint8_t f = (c.AF.b.l & FlagC) | FlagH;
    if (!(v & (1 << B))) f |= FlagZ;
    else if (B == 7) f |= FlagS;
    c.AF.b.l = f;
}

// Handlers that more than one table refers to.
void CbPrefix(Z80& z);
void EdPrefix(Z80& z);
void DdCbPrefix(Z80& z);
void FdCbPrefix(Z80& z);
void EnableInterrupts(Z80& z);

// HALT stays on its own opcode and gives up the rest of the slice; an accepted
// interrupt steps past it.
template <class Z>
Z80_INLINE void Halt(Z& z) {
    StepPC(z, -1);
    z.regs.Halted = 1;
    if (z.CycleCounter > 0) z.CycleCounter = 0;
}

template <class Z>
Z80_INLINE void DisableInterrupts(Z& z) {
    z.regs.IFF1 = 0;
    z.regs.IFF2 = 0;
}
