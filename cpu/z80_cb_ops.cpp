// SPDX-License-Identifier: GPL-3.0-or-later
// The CB instructions (rotates, shifts, BIT, RES, SET) and their DD CB / FD CB
// forms on (IX+d) and (IY+d).
#include <utility>

#include "cpu/z80_access.h"

namespace {

// The operation of CB opcode Op on a value; BIT writes nothing back.
template <int Op>
inline uint8_t BitOperation(Z80Cpu& c, uint8_t v) {
    constexpr int x = Op >> 6, y = (Op >> 3) & 7;
    if constexpr (x == 0) return Shift<y>(c, v);
    else if constexpr (x == 1) {
        TestBit<y>(c, v);
        return v;
    } else if constexpr (x == 2) return static_cast<uint8_t>(v & ~(1 << y));
    else return static_cast<uint8_t>(v | 1 << y);
}

template <int Op>
void CbOp(Z80& z) {
    constexpr int zf = Op & 7;
    if constexpr (zf == 6) {
        uint16_t address = z.regs.HL.w;
        uint8_t v = BitOperation<Op>(z.regs, ReadMemory(z, address));
        if constexpr ((Op >> 6) != 1) WriteMemory(z, address, v);
    } else {
        uint8_t& r = Reg8<zf>(z.regs);
        r = BitOperation<Op>(z.regs, r);
    }
}

// DD CB d op: BIT ignores the low three bits; the other groups exist only on
// the memory operand. The forms that would also copy the result into a
// register do nothing but step over d.
template <int Op, int Ix>
void IndexCbOp(Z80& z) {
    constexpr int x = Op >> 6, zf = Op & 7;
    if constexpr (x == 1) {
        TestBit<(Op >> 3) & 7>(z.regs, ReadMemory(z, OperandAddress<Ix>(z)));
    } else if constexpr (zf == 6) {
        uint16_t address = OperandAddress<Ix>(z);
        WriteMemory(z, address, BitOperation<Op>(z.regs, ReadMemory(z, address)));
    } else {
        ++z.regs.PC.w;
    }
}

template <std::size_t... Op>
constexpr Z80DispatchTable CbTable(std::index_sequence<Op...>) {
    return {&CbOp<Op>...};
}

template <int Ix, std::size_t... Op>
constexpr Z80DispatchTable IndexCbTable(std::index_sequence<Op...>) {
    return {&IndexCbOp<Op, Ix>...};
}

// The opcode sits after the displacement: it is read in place, without an
// opcode fetch; the handler fetches d, and PC then steps over the opcode.
inline void RunIndexCb(Z80& z, const Z80DispatchTable& table) {
    auto at = static_cast<uint16_t>(z.regs.PC.w + 1);
    uint8_t op = z.bus.PageTable[at >> 13][at & 0x1FFF];
    z.CycleCounter -= z.CyclesIndexCb[op];
    table[op](z);
    ++z.regs.PC.w;
}

}  // namespace

constexpr Z80DispatchTable DispatchCb = CbTable(std::make_index_sequence<256>());
constexpr Z80DispatchTable DispatchDdcb = IndexCbTable<UseIX>(std::make_index_sequence<256>());
constexpr Z80DispatchTable DispatchFdcb = IndexCbTable<UseIY>(std::make_index_sequence<256>());

void CbPrefix(Z80& z) {
    ++z.regs.RCounter;
    uint8_t op = FetchByte(z);
    z.CycleCounter -= z.CyclesCb[op];
    DispatchCb[op](z);
}

void DdCbPrefix(Z80& z) {
    RunIndexCb(z, DispatchDdcb);
}

void FdCbPrefix(Z80& z) {
    RunIndexCb(z, DispatchFdcb);
}
