// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/megarom_mappers.h"

namespace {

constexpr int BankRegisterValues = 256;

int PageOf(uint16_t address) {
    return (address >> 13) - 2;
}

// Any address of an 8 KB page selects that page's bank.
int DecodeKonami8k(uint16_t address) {
    return PageOf(address);
}

int DecodeKonami16k(uint16_t address) {
    return address < 0x8000 ? 0 : 2;
}

// Exactly 5000h, 7000h, 9000h and B000h.
int DecodeKonami5(uint16_t address) {
    return (address & 0x1FFF) == 0x1000 ? PageOf(address) : -1;
}

// Exactly 4000h, 6000h, 8000h and A000h.
int DecodeKonami4(uint16_t address) {
    return (address & 0x1FFF) == 0 ? PageOf(address) : -1;
}

// 6000h-7FFFh in four 2 KB ranges, one per bank.
int DecodeAscii8k(uint16_t address) {
    return address >= 0x6000 && address < 0x8000 ? (address - 0x6000) >> 11 : -1;
}

int DecodeAscii16k(uint16_t address) {
    if (address >= 0x6000 && address < 0x7000) return 0;
    if (address >= 0x7000 && address < 0x8000) return 2;
    return -1;
}

int DecodeMsxDos2(uint16_t address) {
    return address >= 0x6000 && address < 0x8000 ? 0 : -1;
}

}  // namespace

const MegaRomMapper MegaRomMappers[MegaRomTypeCount] = {
    {"KONAMI/8kB", false, true, DecodeKonami8k},
    {"KONAMI/16kB", true, false, DecodeKonami16k},
    {"KONAMI5/8kB", false, true, DecodeKonami5},
    {"KONAMI4/8kB", false, false, DecodeKonami4},
    {"ASCII/8kB", false, false, DecodeAscii8k},
    {"ASCII/16kB", true, false, DecodeAscii16k},
    {"MSXDOS2", true, false, DecodeMsxDos2},
};

const char* MegaRomTypeName(int type) {
    return type >= 0 && type < MegaRomTypeCount ? MegaRomMappers[type].name : nullptr;
}

int MapperReachBlocks(int type) {
    if (type < 0 || type >= MegaRomTypeCount) return 0;
    return BankRegisterValues * (MegaRomMappers[type].banks16k ? 2 : 1);
}

bool MapperCanAddress(int type, int blocks) {
    const int reach = MapperReachBlocks(type);
    if (reach == 0 || blocks > reach) return false;
    return !MegaRomMappers[type].banks16k || blocks % 2 == 0;
}
