// SPDX-License-Identifier: GPL-3.0-or-later
// Which mapper a MegaROM image was made for, found from its own code.
//
// A MegaROM switches banks by writing to fixed addresses, and each mapper
// type has its own: ASCII/8kB games write 6000h, 6800h, 7000h and 7800h,
// Konami SCC games 5000h, 7000h, 9000h and B000h, and so on. The scan counts
// the writes to those addresses that the image's bytes spell as Z80 stores
// (LD (nn),A, LD (nn),HL and its ED/DD/FD forms, LD HL,nn followed by
// LD (HL),r), weighs an address by how typical it is of each type, and keeps
// the type with the best score. A tie goes to the type that used more of its
// own bank registers; types that cannot address the image are left out.
// KONAMI/8kB, which answers any address, is the choice when nothing is found.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "machine/cartridge.h"

// The addresses the scan counts, each typical of one or more types.
constexpr uint16_t SwitchAddresses[] = {0x4000, 0x5000, 0x6000, 0x6800, 0x7000, 0x77FF,
                                        0x7800, 0x8000, 0x9000, 0xA000, 0xB000};
constexpr int SwitchAddressCount = int(sizeof SwitchAddresses / sizeof SwitchAddresses[0]);

// The decision and what it rests on; the start-up log and the tests read it.
struct MegaRomGuess {
    int type = MegaRomKonami8k;
    int score = 0;                          // of the chosen type; 0: nothing found
    int scores[MegaRomTypeCount] = {};      // every type's (0 for types left out)
    int writes[SwitchAddressCount] = {};    // stores found per address
};

// The type of the MegaROM image (size bytes, padded to 8 KB blocks as loaded).
MegaRomGuess GuessMegaRomType(const uint8_t* image, size_t size);

// The reason in one line: "writes to 6000h x1, 77FFh x3; ASCII/16kB 7,
// ASCII/8kB 1, KONAMI4/8kB 1" (the types that scored, best first), or
// "no bank switching writes found".
std::string DescribeGuess(const MegaRomGuess& guess);
