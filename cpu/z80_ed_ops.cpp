// SPDX-License-Identifier: GPL-3.0-or-later
// The ED instructions: 16-bit arithmetic, I/O through (C), interrupt control,
// the I and R registers, the block instructions, and the trap ED FE through
// which the patched system ROMs hand a service to the machine.
#include <utility>

#include "cpu/z80_block_io.h"

namespace {

inline uint16_t PortBC(const Z80Cpu& c) {
    return c.BC.w;
}

// ADC HL,rr and SBC HL,rr: all flags from the 16-bit result, bits 5 and 3 0.
template <bool Subtract>
inline void Arith16(Z80Cpu& c, uint16_t v) {
    uint32_t a = c.HL.w, carry = c.AF.b.l & FlagC;
    uint32_t r = Subtract ? a - v - carry : a + v + carry;
    uint32_t overflow = Subtract ? (a ^ v) & (a ^ r) : (a ^ ~uint32_t{v}) & (a ^ r);
    c.AF.b.l = static_cast<uint8_t>(((r >> 8) & FlagS) | ((r & 0xFFFF) == 0 ? FlagZ : 0) |
                                    (((a ^ v ^ r) >> 8) & FlagH) | ((overflow & 0x8000) >> 13) |
                                    (Subtract ? FlagN : 0) | ((r >> 16) & FlagC));
    c.HL.w = static_cast<uint16_t>(r);
}

// LD A,I and LD A,R report IFF2 in P/V.
inline void LoadFromSpecial(Z80Cpu& c, uint8_t v) {
    c.AF.b.h = v;
    c.AF.b.l = static_cast<uint8_t>((c.AF.b.l & FlagC) | ZSTable[v] | (c.IFF2 ? FlagPV : 0));
}

// Repeating forms step back onto their own ED prefix, so every repetition is
// a separate instruction for the run loop.
inline void Repeat(Z80& z) {
    z.CycleCounter -= 5;
    z.regs.PC.w -= 2;
}

// Opcodes A0h-BBh: LDI CPI INI OUTI (Y 4), LDD CPD IND OUTD (Y 5) and the
// repeating forms (Y 6 and 7).
template <int Y, int Zf>
inline void BlockOp(Z80& z) {
    Z80Cpu& c = z.regs;
    constexpr int step = (Y & 1) ? -1 : 1;
    constexpr bool repeats = Y >= 6;
    if constexpr (Zf == 0) {
        WriteMemory(z, c.DE.w, ReadMemory(z, c.HL.w));
        c.DE.w += step;
        c.HL.w += step;
        --c.BC.w;
        c.AF.b.l = static_cast<uint8_t>((c.AF.b.l & 0xE9) | (c.BC.w ? FlagPV : 0));
        if (repeats && c.BC.w) Repeat(z);
    } else if constexpr (Zf == 1) {
        uint8_t a = c.AF.b.h, v = ReadMemory(z, c.HL.w);
        auto r = static_cast<uint8_t>(a - v);
        c.HL.w += step;
        --c.BC.w;
        c.AF.b.l = static_cast<uint8_t>((c.AF.b.l & FlagC) | ZSTable[r] | ((a ^ v ^ r) & FlagH) | FlagN |
                                        (c.BC.w ? FlagPV : 0));
        if (repeats && c.BC.w && r != 0) Repeat(z);
    } else {
        BlockIo<0xA0 | Y << 3 | Zf>(z);
    }
}

// Opcodes 40h-7Fh.
template <int Op>
inline void Block1(Z80& z) {
    constexpr int y = (Op >> 3) & 7, zf = Op & 7, p = y >> 1, q = y & 1;
    Z80Cpu& c = z.regs;
    if constexpr (zf == 0) {
        uint8_t v = InPort(z, PortBC(c));
        if constexpr (y != 6) Reg8<y>(c) = v;
        c.AF.b.l = static_cast<uint8_t>((c.AF.b.l & FlagC) | ZSPTable[v]);
    } else if constexpr (zf == 1) {
        uint8_t v = 0;
        if constexpr (y != 6) v = Reg8<y>(c);
        OutPort(z, PortBC(c), v);
    } else if constexpr (zf == 2) {
        Arith16<q == 0>(c, Pair<p>(c).w);
    } else if constexpr (zf == 3) {
        uint16_t address = FetchWord(z);
        if constexpr (q == 0) WriteWord(z, address, Pair<p>(c).w);
        else Pair<p>(c).w = ReadWord(z, address);
    } else if constexpr (zf == 4) {
        uint8_t a = c.AF.b.h;
        int r = 0 - a;
        c.AF.b.l = SubFlags(0, a, r);
        c.AF.b.h = static_cast<uint8_t>(r);
    } else if constexpr (zf == 5) {
        if constexpr (q == 0) c.IFF1 = c.IFF2;   // RETN; RETI leaves IFF1 alone
        c.PC.w = Pop(z);
        z.CycleCounter -= 6;
    } else if constexpr (zf == 6) {
        c.IntMode = (y & 3) <= 1 ? 0 : (y & 3) - 1;
    } else if constexpr (y == 0) {
        c.I = c.AF.b.h;
    } else if constexpr (y == 1) {
        c.RCounter = c.AF.b.h;
        c.RStored = c.AF.b.h;
    } else if constexpr (y == 2) {
        LoadFromSpecial(c, c.I);
    } else if constexpr (y == 3) {
        LoadFromSpecial(c, static_cast<uint8_t>((c.RCounter & 0x7F) | (c.RStored & 0x80)));
    } else if constexpr (y == 4 || y == 5) {
        uint8_t m = ReadMemory(z, c.HL.w), a = c.AF.b.h;
        if constexpr (y == 4) {
            WriteMemory(z, c.HL.w, static_cast<uint8_t>(m >> 4 | a << 4));
            c.AF.b.h = static_cast<uint8_t>((a & 0xF0) | (m & 0x0F));
        } else {
            WriteMemory(z, c.HL.w, static_cast<uint8_t>(m << 4 | (a & 0x0F)));
            c.AF.b.h = static_cast<uint8_t>((a & 0xF0) | m >> 4);
        }
        c.AF.b.l = static_cast<uint8_t>((c.AF.b.l & FlagC) | ZSPTable[c.AF.b.h]);
    }
}

// Every ED opcode outside the published set is a two-byte no-operation.
template <int Op>
void EdOp(Z80& z) {
    constexpr int x = Op >> 6, y = (Op >> 3) & 7, zf = Op & 7;
    if constexpr (x == 1) Block1<Op>(z);
    else if constexpr (x == 2 && y >= 4 && zf <= 3) BlockOp<y, zf>(z);
    else if constexpr (Op == 0xFE) z.bus.BiosTrap(z.bus.context, z.regs);
}

template <std::size_t... Op>
constexpr Z80DispatchTable EdTable(std::index_sequence<Op...>) {
    return {&EdOp<Op>...};
}

}  // namespace

constexpr Z80DispatchTable DispatchEd = EdTable(std::make_index_sequence<256>());

void EdPrefix(Z80& z) {
    ++z.regs.RCounter;
    uint8_t op = FetchByte(z);
    z.CycleCounter -= z.CyclesEd[op];
    DispatchEd[op](z);
}
