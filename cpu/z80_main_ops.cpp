// SPDX-License-Identifier: GPL-3.0-or-later
// The dispatch tables of the unprefixed instructions and their DD/FD forms.
#include <utility>

#include "cpu/z80_main_ops.h"

using namespace z80ops;

namespace {

// The opcodes that DD and FD change: those naming HL, H, L or (HL), except
// EX DE,HL and HALT.
constexpr bool IsIndexOp(int op) {
    int x = op >> 6, y = (op >> 3) & 7, zf = op & 7;
    auto usesHl = [](int field) { return field >= 4 && field <= 6; };
    switch (x) {
    case 0:
        return (zf == 1 && (y & 1)) || ((zf == 1 || zf == 2 || zf == 3) && (y == 4 || y == 5)) ||
               (zf >= 4 && zf <= 6 && usesHl(y));
    case 1: return op != 0x76 && (usesHl(y) || usesHl(zf));
    case 2: return usesHl(zf);
    default: return op == 0xE1 || op == 0xE3 || op == 0xE5 || op == 0xE9 || op == 0xF9;
    }
}

// Any other opcode after DD or FD: the prefix is dropped and the byte runs again
// from the main table with its own cost.
void IgnorePrefix(Z80& z) {
    --z.regs.PC.w;
}

template <int Op, int Ix>
constexpr Z80Handler IndexEntry() {
    if constexpr (Op == 0xCB) return Ix == UseIX ? &DdCbPrefix : &FdCbPrefix;
    else if constexpr (IsIndexOp(Op)) return &MainOp<Op, Ix>;
    else return &IgnorePrefix;
}

template <std::size_t... Op>
constexpr Z80DispatchTable MainTable(std::index_sequence<Op...>) {
    return {&MainOp<Op, UseHL>...};
}

template <int Ix, std::size_t... Op>
constexpr Z80DispatchTable IndexTable(std::index_sequence<Op...>) {
    return {IndexEntry<Op, Ix>()...};
}

}  // namespace

template <int Ix>
void IndexPrefix(Z80& z) {
    ++z.regs.RCounter;
    uint8_t op = FetchByte(z);
    z.CycleCounter -= z.CyclesIndex[op];
    if constexpr (Ix == UseIX) DispatchDd[op](z);
    else DispatchFd[op](z);
}

template void IndexPrefix<UseIX>(Z80& z);
template void IndexPrefix<UseIY>(Z80& z);

constexpr Z80DispatchTable DispatchMain = MainTable(std::make_index_sequence<256>());
constexpr Z80DispatchTable DispatchDd = IndexTable<UseIX>(std::make_index_sequence<256>());
constexpr Z80DispatchTable DispatchFd = IndexTable<UseIY>(std::make_index_sequence<256>());
