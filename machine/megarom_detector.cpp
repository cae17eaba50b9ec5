// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/megarom_detector.h"

#include <algorithm>
#include <cstdio>

#include "machine/megarom_mappers.h"

namespace {

constexpr int BlockSize = 0x2000;

// How typical a write to each address of SwitchAddresses is of each type,
// in type order (KONAMI/8kB, KONAMI/16kB, KONAMI5, KONAMI4, ASCII/8kB,
// ASCII/16kB, MSXDOS2): 2 for an address only that type uses, 1 for one it
// shares. KONAMI/8kB answers everywhere and MSXDOS2 is no cartridge type, so
// neither is ever found.
constexpr int8_t SwitchWeights[SwitchAddressCount][MegaRomTypeCount] = {
    {0, 2, 0, 1, 0, 0, 0},   // 4000h: the 16 KB Konami bank at 4000h
    {0, 0, 2, 0, 0, 0, 0},   // 5000h
    {0, 0, 0, 1, 1, 1, 0},   // 6000h
    {0, 0, 0, 0, 2, 0, 0},   // 6800h
    {0, 0, 1, 0, 1, 1, 0},   // 7000h
    {0, 0, 0, 0, 0, 2, 0},   // 77FFh: the last byte of the ASCII 16 KB bank register
    {0, 0, 0, 0, 2, 0, 0},   // 7800h
    {0, 1, 0, 1, 0, 0, 0},   // 8000h
    {0, 0, 2, 0, 0, 0, 0},   // 9000h
    {0, 0, 0, 2, 0, 0, 0},   // A000h
    {0, 0, 2, 0, 0, 0, 0},   // B000h
};

// Among equal scores and equal use of the bank registers, the more common type.
constexpr int TiePreference[] = {MegaRomAscii16k, MegaRomAscii8k, MegaRomKonami5, MegaRomKonami4,
                                 MegaRomKonami16k, MegaRomKonami8k, MegaRomMsxDos2};

int SwitchIndex(unsigned address) {
    for (int i = 0; i < SwitchAddressCount; ++i)
        if (SwitchAddresses[i] == address) return i;
    return -1;
}

void Count(MegaRomGuess& guess, unsigned address) {
    const int i = SwitchIndex(address);
    if (i >= 0) guess.writes[i]++;
}

bool StoresThroughHl(uint8_t op) {
    return (op >= 0x70 && op <= 0x75) || op == 0x77 || op == 0x36;   // LD (HL),r / LD (HL),n
}

// Every place whose bytes spell a store to a fixed address, aligned or not.
void CountStores(MegaRomGuess& guess, const uint8_t* b, size_t size) {
    for (size_t i = 0; i + 3 < size; ++i) {
        const unsigned word = b[i + 1] | b[i + 2] << 8;
        switch (b[i]) {
        case 0x32:   // LD (nn),A
        case 0x22:   // LD (nn),HL, also behind DD/FD for IX/IY
            Count(guess, word);
            break;
        case 0xED:   // LD (nn),BC/DE/HL/SP
            if ((b[i + 1] & 0xCF) == 0x43) Count(guess, b[i + 2] | b[i + 3] << 8);
            break;
        case 0x21:   // LD HL,nn then LD (HL),r
            if (StoresThroughHl(b[i + 3])) Count(guess, word);
            break;
        case 0x01:   // LD BC,nn then LD (BC),A
            if (b[i + 3] == 0x02) Count(guess, word);
            break;
        case 0x11:   // LD DE,nn then LD (DE),A
            if (b[i + 3] == 0x12) Count(guess, word);
            break;
        default: break;
        }
    }
}

// How many of the type's bank registers the writes found reach, and how many
// it has among the addresses counted for it.
struct RegisterUse {
    int reached = 0;
    int total = 0;
};

RegisterUse RegistersUsed(const MegaRomGuess& guess, int type) {
    bool has[4] = {}, reached[4] = {};
    for (int i = 0; i < SwitchAddressCount; ++i) {
        if (SwitchWeights[i][type] == 0) continue;
        const int bank = MegaRomMappers[type].decode(SwitchAddresses[i]);
        if (bank < 0) continue;
        has[bank] = true;
        if (guess.writes[i] > 0) reached[bank] = true;
    }
    RegisterUse use;
    for (int bank = 0; bank < 4; ++bank) {
        use.total += has[bank];
        use.reached += reached[bank];
    }
    return use;
}

// Whether type a beats type b: the score, then the share of its bank
// registers used, then the common type.
bool Better(const MegaRomGuess& guess, int a, int b) {
    if (guess.scores[a] != guess.scores[b]) return guess.scores[a] > guess.scores[b];
    const RegisterUse ua = RegistersUsed(guess, a), ub = RegistersUsed(guess, b);
    const long shareA = long(ua.reached) * ub.total, shareB = long(ub.reached) * ua.total;
    if (shareA != shareB) return shareA > shareB;
    const auto rank = [](int type) { return std::find(std::begin(TiePreference), std::end(TiePreference), type); };
    return rank(a) < rank(b);
}

}  // namespace

MegaRomGuess GuessMegaRomType(const uint8_t* image, size_t size) {
    MegaRomGuess guess;
    CountStores(guess, image, size);
    const int blocks = int((size + BlockSize - 1) / BlockSize);
    int best = -1;
    for (int type = 0; type < MegaRomTypeCount; ++type) {
        if (!MapperCanAddress(type, blocks)) continue;
        for (int i = 0; i < SwitchAddressCount; ++i) guess.scores[type] += guess.writes[i] * SwitchWeights[i][type];
        if (guess.scores[type] > 0 && (best < 0 || Better(guess, type, best))) best = type;
    }
    if (best < 0) {
        // Nothing found: the default type, or the 16 KB one an image beyond
        // 2 MB needs.
        guess.type = MapperCanAddress(MegaRomKonami8k, blocks) ? MegaRomKonami8k : MegaRomAscii16k;
        return guess;
    }
    guess.type = best;
    guess.score = guess.scores[best];
    return guess;
}

std::string DescribeGuess(const MegaRomGuess& guess) {
    std::string text;
    char part[48];
    for (int i = 0; i < SwitchAddressCount; ++i) {
        if (guess.writes[i] == 0) continue;
        std::snprintf(part, sizeof part, "%s%04Xh x%d", text.empty() ? "writes to " : ", ", SwitchAddresses[i],
                      guess.writes[i]);
        text += part;
    }
    if (guess.score == 0) return text.empty() ? "no bank switching writes found" : text + ": no type fits them";
    int order[MegaRomTypeCount];
    for (int type = 0; type < MegaRomTypeCount; ++type) order[type] = type;
    std::sort(std::begin(order), std::end(order), [&](int a, int b) { return Better(guess, a, b); });
    const char* separator = "; ";
    for (int type : order) {
        if (guess.scores[type] == 0) break;
        std::snprintf(part, sizeof part, "%s%s %d", separator, MegaRomMappers[type].name, guess.scores[type]);
        text += part;
        separator = ", ";
    }
    return text;
}
