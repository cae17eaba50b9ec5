// SPDX-License-Identifier: GPL-3.0-or-later
// INI, OUTI and their repeating forms INIR and OTIR (ED A2, A3, B2, B3), for
// the ED handlers and for the run loop, which runs them without the prefix's
// dispatch: the VDP's data port is fed this way every frame. Internal to the
// processor core.
#pragma once
#include <type_traits>

#include "cpu/z80_access.h"

// One byte between (HL) and port BC: B counts down first, HL steps by Step.
template <bool Input, int Step, class Z>
Z80_INLINE void TransferByte(Z& z) {
    Z80Cpu& c = z.regs;
    // The port is put together from the bytes: read as a word right after
    // B's byte was stored, it would wait for that store to reach the cache.
    const auto b = static_cast<uint8_t>(c.BC.b.h - 1);
    c.BC.b.h = b;
    const auto port = static_cast<uint16_t>(b << 8 | c.BC.b.l);
    if constexpr (Input) WriteMemory(z, c.HL.w, InPort(z, port));
    else OutPort(z, port, ReadMemory(z, c.HL.w));
    c.HL.w = static_cast<uint16_t>(c.HL.w + Step);
    c.AF.b.l = b == 0 ? (FlagZ | FlagN) : FlagN;
}

// Inside the run loop, on a direct port, the repetitions that the slice
// still holds run here, each charged, counted and stepping R (its ED
// prefix's step too) as the run loop would run it: nothing between them can
// see the difference, no interrupt being taken inside a slice. (After EI the
// handlers run on the record, one repetition at a time: a pending interrupt
// is taken right after it.)
template <int Op, bool Input, int Step>
Z80_INLINE void RunRepetitions(Z80Fast& z) {
    Z80Cpu& c = z.regs;
    const int32_t cost = z.home.CyclesMain[0xED] + z.home.CyclesEd[Op];
    const auto opcodes = static_cast<uint16_t>(z.PC() - 2);
    while (z.CycleCounter > 0) {
        ++z.started;
        ++c.RCounter;
        z.CycleCounter -= cost;
        TransferByte<Input, Step>(z);
        if (c.BC.b.h == 0) return;
        z.CycleCounter -= 5;
        // An input that lands on the instruction's own two bytes: the next
        // repetition is fetched anew.
        if (Input && static_cast<uint16_t>(c.HL.w - Step - opcodes) < 2) return;
    }
}

// After an OUTI or OUTD inside the run loop: whether the instruction at the
// program counter goes back to it while it has bytes to send (JP NZ or
// JR NZ onto its ED prefix), as a loop that streams a screen has it. Charges
// that instruction as the run loop would; true when it jumps back.
Z80_INLINE bool LoopsBack(Z80Fast& z, const uint8_t* next) {
    const auto self = static_cast<uint16_t>(z.PC() - 2);
    if (next[0] == 0xC2 && (next[1] | next[2] << 8) == self) {
        ++z.started;
        z.CycleCounter -= z.home.CyclesMain[0xC2];
        if (z.regs.AF.b.l & FlagZ) {
            z.offset += 3;
            return false;
        }
    } else if (next[0] == 0x20 && next[1] == 0xFC) {
        ++z.started;
        z.CycleCounter -= z.home.CyclesMain[0x20];
        if (z.regs.AF.b.l & FlagZ) {
            z.offset += 2;
            return false;
        }
        z.CycleCounter -= 5;
    } else {
        return false;
    }
    z.offset -= 2;
    return true;
}

// Inside the run loop, after an OUTI or OUTD to a direct port: the same
// instruction again, right after it (unrolled) or through a jump back to
// it, runs here while the slice lasts, each instruction fetched, charged,
// counted and stepping R as the run loop would run it. Reading (HL) and a
// direct port switch no page table, so the window stands.
template <int Op, int Step>
Z80_INLINE void RunFollowingOutputs(Z80Fast& z) {
    const int32_t cost = z.home.CyclesMain[0xED] + z.home.CyclesEd[Op];
    while (z.CycleCounter > 0 && z.offset < Z80Fast::WindowSize - 2) {
        const uint8_t* next = z.code + z.offset;
        if (next[0] != 0xED || next[1] != Op) {
            if (!LoopsBack(z, next) || z.CycleCounter <= 0) return;
        }
        z.offset += 2;
        ++z.started;
        ++z.regs.RCounter;
        z.CycleCounter -= cost;
        TransferByte<false, Step>(z);
    }
}

// Opcodes A2h, A3h, AAh, ABh and the repeating B2h, B3h, BAh, BBh, after the
// opcode byte is fetched and charged. A repetition steps back onto the ED
// prefix, so that each is an instruction of its own for the run loop.
template <int Op, class Z>
Z80_INLINE void BlockIo(Z& z) {
    constexpr int y = (Op >> 3) & 7;
    constexpr bool input = (Op & 1) == 0;
    constexpr int step = (y & 1) ? -1 : 1;
    constexpr bool repeats = y >= 6;
    Z80Cpu& c = z.regs;
    TransferByte<input, step>(z);
    if constexpr (std::is_same_v<Z, Z80Fast> && !repeats && !input) {
        if (DirectPort(z, c.BC.b.l) < z.bus.DirectPortCount) RunFollowingOutputs<Op, step>(z);
    }
    if (!repeats || c.BC.b.h == 0) return;
    z.CycleCounter -= 5;
    if constexpr (std::is_same_v<Z, Z80Fast>) {
        if (DirectPort(z, c.BC.b.l) < z.bus.DirectPortCount) RunRepetitions<Op, input, step>(z);
        if (c.BC.b.h == 0) return;
    }
    StepPC(z, -2);
}
