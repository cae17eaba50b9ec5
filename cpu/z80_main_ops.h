// SPDX-License-Identifier: GPL-3.0-or-later
// The unprefixed instructions and their DD/FD forms. One handler is generated
// per opcode and index register: the opcode's fields are decoded at compile
// time, so a handler does only its own instruction's work. The run loop
// inlines the unprefixed ones. Internal to the processor core.
#pragma once
#include "cpu/z80_access.h"

// Block3 hands DD and FD to IndexPrefix through RunOnRecord; IndexPrefix fetches the next opcode,
// charges CyclesIndex for it and dispatches through DispatchDd or DispatchFd.
template <int Ix>
void IndexPrefix(Z80& z);

namespace z80ops {

// The memory operand (HL) / (IX+d) or the register of field Zf.
template <int Zf, int Ix, class Z>
Z80_INLINE uint8_t ReadOperand(Z& z) {
    // For an index form, OperandAddress<Ix> takes the displacement d from the instruction stream,
    // so it must come before any later fetch of the same instruction.
    if constexpr (Zf == 6) return ReadMemory(z, OperandAddress<Ix>(z));
    else return Reg8<Zf, Ix>(z.regs);
}

// LD r,r'. Beside a memory operand, H and L are the real H and L.
template <int Y, int Zf, int Ix, class Z>
Z80_INLINE void Load8(Z& z) {
    // The destination uses Reg8<Y> without Ix, so DD 66 d (LD H,(IX+d)) loads the real H and not a
    // half of IX.
    if constexpr (Zf == 6) Reg8<Y>(z.regs) = ReadMemory(z, OperandAddress<Ix>(z));
    else if constexpr (Y == 6) {
        // The address, and with it d, is taken before the source register is read; the register is
        // again the real one.
        uint16_t address = OperandAddress<Ix>(z);
        WriteMemory(z, address, Reg8<Zf>(z.regs));
    } else Reg8<Y, Ix>(z.regs) = Reg8<Zf, Ix>(z.regs);
}

// INC/DEC r (Zf 4 and 5) and LD r,n (Zf 6) on register or memory operand Y.
template <int Y, int Zf, int Ix, class Z>
Z80_INLINE void Unary8(Z& z) {
    // With Y 6 the address is computed before FetchByte, so for LD (IX+d),n the displacement is
    // read before n, in their byte order.
    Z80Cpu& c = z.regs;
    if constexpr (Y == 6) {
        uint16_t address = OperandAddress<Ix>(z);
        if constexpr (Zf == 6) WriteMemory(z, address, FetchByte(z));
        else if constexpr (Zf == 4) WriteMemory(z, address, Increment(c, ReadMemory(z, address)));
        else WriteMemory(z, address, Decrement(c, ReadMemory(z, address)));
    } else {
        // Register forms go through Reg8<Y, Ix>, so under a prefix fields 4 and 5 name whatever
        // Reg8 selects for that index register.
        uint8_t& r = Reg8<Y, Ix>(c);
        if constexpr (Zf == 6) r = FetchByte(z);
        else if constexpr (Zf == 4) r = Increment(c, r);
        else r = Decrement(c, r);
    }
}

template <class Z>
Z80_INLINE void RelativeJump(Z& z) {
    // The displacement is signed: FEh gives -2, which lands back on the JR opcode itself.
    auto e = static_cast<int8_t>(FetchByte(z));
    StepPC(z, e);
    // The extra 5 cycles are charged only on a taken jump; the untaken paths in Block0 just step
    // PC over e.
    z.CycleCounter -= 5;
}

template <class Z>
Z80_INLINE void Call(Z& z) {
    // The target is fetched first, so CurrentPC is the address after all three bytes: that is the
    // return address pushed.
    uint16_t target = FetchWord(z);
    Push(z, CurrentPC(z));
    JumpTo(z, target);
    // The 7 extra cycles apply only to a taken call; an untaken CALL cc steps PC over its two
    // address bytes instead.
    z.CycleCounter -= 7;
}

template <class Z>
Z80_INLINE void Return(Z& z) {
    // The 6 extra cycles are charged only when a RET cc condition holds, or on every plain RET.
    JumpTo(z, Pop(z));
    z.CycleCounter -= 6;
}

template <typename T>
Z80_INLINE void Exchange(T& a, T& b) {
    T t = a;
    a = b;
    b = t;
}

// The accumulator rotates: C from the bit shifted out; H and N cleared; S, Z,
// P/V and bits 5 and 3 kept.
template <int Y>
Z80_INLINE void RotateAccumulator(Z80Cpu& c) {
    // out is 0 or 1 and is ORed straight into F as C. For RLCA with A 81h, out is 1 and A becomes
    // 03h.
    uint8_t a = c.AF.b.h, carry = c.AF.b.l & FlagC, out;
    if constexpr (Y == 0) { out = a >> 7; a = static_cast<uint8_t>(a << 1 | out); }
    else if constexpr (Y == 1) { out = a & 1; a = static_cast<uint8_t>(a >> 1 | out << 7); }
    else if constexpr (Y == 2) { out = a >> 7; a = static_cast<uint8_t>(a << 1 | carry); }
    else { out = a & 1; a = static_cast<uint8_t>(a >> 1 | carry << 7); }
    c.AF.b.h = a;
    c.AF.b.l = static_cast<uint8_t>((c.AF.b.l & ~(FlagH | FlagN | FlagC)) | out);
}

// Opcodes 00h-3Fh.
template <int Op, int Ix, class Z>
Z80_INLINE void Block0(Z& z) {
    // Op 21h gives y 4, zf 1, p 2, q 0: LD HL,nn, or LD IX,nn when Ix names an index register.
    constexpr int y = (Op >> 3) & 7, zf = Op & 7, p = y >> 1, q = y & 1;
    Z80Cpu& c = z.regs;
    if constexpr (zf == 0) {
        if constexpr (y == 1) {
            Exchange(c.AF, c.AltAF);
        } else if constexpr (y == 2) {
            // DJNZ: B is decremented first; at zero the displacement byte is stepped over and not
            // read.
            if (--c.BC.b.h != 0) RelativeJump(z);
            else StepPC(z, 1);
        } else if constexpr (y == 3) {
            RelativeJump(z);
        } else if constexpr (y >= 4) {
            if (Condition<y - 4>(c)) RelativeJump(z);
            else StepPC(z, 1);
        }
    } else if constexpr (zf == 1) {
        // Pair<p, Ix> lets ADD IX,IX (p 2) add the index register to itself instead of HL.
        if constexpr (q == 0) Pair<p, Ix>(c).w = FetchWord(z);
        else IndexPair<Ix>(c).w = Add16(c, IndexPair<Ix>(c).w, Pair<p, Ix>(c).w);
    } else if constexpr (zf == 2) {
        if constexpr (p == 0 || p == 1) {
            uint16_t address = Pair<p>(c).w;
            if constexpr (q == 0) WriteMemory(z, address, c.AF.b.h);
            else c.AF.b.h = ReadMemory(z, address);
        } else {
            uint16_t address = FetchWord(z);
            if constexpr (p == 2 && q == 0) WriteWord(z, address, IndexPair<Ix>(c).w);
            else if constexpr (p == 2) IndexPair<Ix>(c).w = ReadWord(z, address);
            else if constexpr (q == 0) WriteMemory(z, address, c.AF.b.h);
            else c.AF.b.h = ReadMemory(z, address);
        }
    } else if constexpr (zf == 3) {
        if constexpr (q == 0) ++Pair<p, Ix>(c).w;
        else --Pair<p, Ix>(c).w;
    } else if constexpr (zf <= 6) {
        Unary8<y, zf, Ix>(z);
    } else if constexpr (y <= 3) {
        RotateAccumulator<y>(c);
    } else if constexpr (y == 4) {
        // Index layout: A in bits 0-7, C moved to bit 8, H (bit 4) to bit 9, N (bit 1) to bit 10.
        // The table word carries the new A and F together.
        c.AF.w = DaaTable[c.AF.b.h | (c.AF.b.l & FlagC) << 8 | (c.AF.b.l & FlagH) << 5 |
                          (c.AF.b.l & FlagN) << 9];
    } else if constexpr (y == 5) {
        c.AF.b.h = static_cast<uint8_t>(~c.AF.b.h);
        c.AF.b.l |= FlagH | FlagN;
    } else if constexpr (y == 6) {
        c.AF.b.l = static_cast<uint8_t>((c.AF.b.l & ~(FlagH | FlagN)) | FlagC);
    } else {
        uint8_t f = c.AF.b.l;
        // CCF: the old C moves up into H and C is inverted; F 01h gives H set and C clear.
        c.AF.b.l = static_cast<uint8_t>((f & ~(FlagH | FlagN | FlagC)) | (f & FlagC) << 4 | ((f & FlagC) ^ 1));
    }
}

// Opcodes C0h-FFh.
template <int Op, int Ix, class Z>
Z80_INLINE void Block3(Z& z) {
    constexpr int y = (Op >> 3) & 7, zf = Op & 7, p = y >> 1, q = y & 1;
    Z80Cpu& c = z.regs;
    if constexpr (zf == 0) {
        if (Condition<y>(c)) Return(z);
    } else if constexpr (zf == 1 && q == 0) {
        // Under p 3, POP restores AF and not a register pair.
        if constexpr (p == 3) c.AF.w = Pop(z);
        else Pair<p, Ix>(c).w = Pop(z);
    } else if constexpr (zf == 1) {
        if constexpr (p == 0) Return(z);
        else if constexpr (p == 1) {
            Exchange(c.BC, c.AltBC);
            Exchange(c.DE, c.AltDE);
            Exchange(c.HL, c.AltHL);
        } else if constexpr (p == 2) JumpTo(z, IndexPair<Ix>(c).w);
        else c.SP.w = IndexPair<Ix>(c).w;
    } else if constexpr (zf == 2) {
        uint16_t target = FetchWord(z);
        if (Condition<y>(c)) JumpTo(z, target);
    } else if constexpr (zf == 3) {
        if constexpr (y == 0) JumpTo(z, FetchWord(z));
        else if constexpr (y == 1) RunOnRecord(z, &CbPrefix);
        else if constexpr (y == 2) {
            uint8_t n = FetchByte(z);
            // The port's high byte is A and its low byte is n.
            OutPort(z, static_cast<uint16_t>(c.AF.b.h << 8 | n), c.AF.b.h);
        } else if constexpr (y == 3) {
            uint8_t n = FetchByte(z);
            c.AF.b.h = InPort(z, static_cast<uint16_t>(c.AF.b.h << 8 | n));
        } else if constexpr (y == 4) {
            // EX (SP),HL: the word at SP is read before it is overwritten with the register.
            uint16_t sp = c.SP.w;
            uint16_t value = ReadWord(z, sp);
            WriteWord(z, sp, IndexPair<Ix>(c).w);
            IndexPair<Ix>(c).w = value;
        } else if constexpr (y == 5) Exchange(c.DE, c.HL);
        else if constexpr (y == 6) DisableInterrupts(z);
        else RunOnRecord(z, &EnableInterrupts);
    } else if constexpr (zf == 4) {
        if (Condition<y>(c)) Call(z);
        else StepPC(z, 2);
    } else if constexpr (zf == 5 && q == 0) {
        Push(z, p == 3 ? c.AF.w : Pair<p, Ix>(c).w);
    } else if constexpr (zf == 5) {
        if constexpr (p == 0) Call(z);
        else if constexpr (p == 1) RunOnRecord(z, &IndexPrefix<UseIX>);
        else if constexpr (p == 2) RunOnRecord(z, &EdPrefix);
        else RunOnRecord(z, &IndexPrefix<UseIY>);
    } else if constexpr (zf == 6) {
        Alu<y>(c, FetchByte(z));
    } else {
        // RST: the return address is pushed and y*8 chosen as the target; opcode FFh gives y 7 and
        // address 38h.
        Push(z, CurrentPC(z));
        JumpTo(z, static_cast<uint16_t>(y * 8));
    }
}

template <int Op, int Ix, class Z>
Z80_INLINE void MainOp(Z& z) {
    // HALT is tested before the x 1 loads, because its encoding falls inside that block as LD
    // (HL),(HL).
    constexpr int x = Op >> 6, y = (Op >> 3) & 7, zf = Op & 7;
    if constexpr (x == 0) Block0<Op, Ix>(z);
    else if constexpr (Op == 0x76) Halt(z);
    else if constexpr (x == 1) Load8<y, zf, Ix>(z);
    else if constexpr (x == 2) Alu<y>(z.regs, ReadOperand<zf, Ix>(z));
    else Block3<Op, Ix>(z);
}

}  // namespace z80ops
