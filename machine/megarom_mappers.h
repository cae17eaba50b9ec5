// SPDX-License-Identifier: GPL-3.0-or-later
// The MegaROM mapper types: which processor writes switch which bank.
#pragma once
#include <cstdint>

#include "machine/cartridge.h"

struct MegaRomMapper {
    const char* name;
    bool banks16k;   // a bank is two 8 KB blocks
    bool scc;        // 9800h-98FFh is the SCC's register window
    // The bank a write to 'address' (4000h-BFFFh) selects, as an 8 KB page index
    // (0..3 for 4000h, 6000h, 8000h, A000h), or -1 when it switches nothing.
    int (*decode)(uint16_t address);
};

extern const MegaRomMapper MegaRomMappers[MegaRomTypeCount];

// The 8 KB blocks a mapper of the type reaches: its bank register is 8 bits
// wide, so 256 banks (2 MB of 8 KB banks, 4 MB of 16 KB ones); 0 for an
// unknown type.
int MapperReachBlocks(int type);
// Whether a mapper of the type can show every block of an image of 'blocks'
// 8 KB blocks: within its reach, and whole banks for 16 KB banks.
bool MapperCanAddress(int type, int blocks);
