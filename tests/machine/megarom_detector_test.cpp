// SPDX-License-Identifier: GPL-3.0-or-later
// The MegaROM type found from an image's own bank switching code: synthetic
// images with each type's writes, mixtures, none, and bytes that only look
// like writes; the decision and the reason the start-up log shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machine/cartridge.h"
#include "machine/megarom_detector.h"
#include "machine/megarom_mappers.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Op(std::initializer_list<uint8_t> prefix, uint16_t address, std::initializer_list<uint8_t> suffix = {}) {
    Bytes b(prefix);
    b.push_back(uint8_t(address));
    b.push_back(uint8_t(address >> 8));
    b.insert(b.end(), suffix);
    return b;
}
Bytes LdA(uint16_t address) { return Op({0x32}, address); }           // LD (nn),A
Bytes LdHl(uint16_t address) { return Op({0x22}, address); }          // LD (nn),HL
Bytes LdDe(uint16_t address) { return Op({0xED, 0x53}, address); }    // LD (nn),DE
Bytes ViaHl(uint16_t address) { return Op({0x21}, address, {0x77}); }  // LD HL,nn; LD (HL),A

// A zero-filled image with the header at its start and the code pieces one
// after another from 0100h.
Bytes Image(size_t size, const std::vector<Bytes>& code) {
    Bytes image(size, 0x00);
    image[0] = 'A';
    image[1] = 'B';
    image[2] = 0x10;
    image[3] = 0x40;
    size_t at = 0x100;
    for (const Bytes& piece : code) {
        std::copy(piece.begin(), piece.end(), image.begin() + long(at));
        at += piece.size() + 1;
    }
    return image;
}

constexpr size_t Kb128 = 128 * 1024;

struct DetectCase {
    const char* what;
    Bytes image;
    int type;
    int score;
    std::string reason;
};

}  // namespace

TEST(MegaRomDetector, DecidesFromTheWritesItFindsAndSaysWhy) {
    const DetectCase cases[] = {
        {"ASCII/8kB: its four registers", Image(Kb128, {LdA(0x6000), LdA(0x6800), LdA(0x7000), LdA(0x7800)}),
         MegaRomAscii8k, 6,
         "writes to 6000h x1, 6800h x1, 7000h x1, 7800h x1; ASCII/8kB 6, ASCII/16kB 2, KONAMI5/8kB 1, KONAMI4/8kB 1"},
        {"ASCII/16kB: 6000h and 7000h, a tie with ASCII/8kB that uses half its registers",
         Image(Kb128, {LdA(0x6000), LdA(0x7000)}), MegaRomAscii16k, 2,
         "writes to 6000h x1, 7000h x1; ASCII/16kB 2, ASCII/8kB 2, KONAMI5/8kB 1, KONAMI4/8kB 1"},
        {"ASCII/16kB: 77FFh through HL", Image(Kb128, {LdA(0x6000), ViaHl(0x77FF), ViaHl(0x77FF)}), MegaRomAscii16k,
         5, "writes to 6000h x1, 77FFh x2; ASCII/16kB 5, ASCII/8kB 1, KONAMI4/8kB 1"},
        {"KONAMI5/8kB: the SCC cartridge's registers",
         Image(Kb128, {LdA(0x5000), LdA(0x7000), LdA(0x9000), LdA(0xB000)}), MegaRomKonami5, 7,
         "writes to 5000h x1, 7000h x1, 9000h x1, B000h x1; KONAMI5/8kB 7, ASCII/16kB 1, ASCII/8kB 1"},
        {"KONAMI4/8kB: 6000h, 8000h and A000h, stored from HL and DE",
         Image(Kb128, {LdHl(0x6000), LdDe(0x8000), LdA(0xA000)}), MegaRomKonami4, 4,
         "writes to 6000h x1, 8000h x1, A000h x1; KONAMI4/8kB 4, ASCII/16kB 1, KONAMI/16kB 1, ASCII/8kB 1"},
        {"KONAMI/16kB: one register per 16 KB page", Image(Kb128, {LdA(0x4000), LdA(0x8000), LdA(0x8000)}),
         MegaRomKonami16k, 4, "writes to 4000h x1, 8000h x2; KONAMI/16kB 4, KONAMI4/8kB 3"},
        {"mixed: ASCII/8kB code and one stray Konami SCC write",
         Image(Kb128, {LdA(0x6800), LdA(0x7800), LdA(0x6800), LdA(0x7000), LdA(0x9000)}), MegaRomAscii8k, 7,
         "writes to 6800h x2, 7000h x1, 7800h x1, 9000h x1; ASCII/8kB 7, KONAMI5/8kB 3, ASCII/16kB 1"},
        {"no writes at all: the default", Image(Kb128, {}), MegaRomKonami8k, 0, "no bank switching writes found"},
        {"reads, jumps, loads and stores elsewhere only look like writes",
         Image(Kb128, {Op({0x3A}, 0x6000), Op({0xC3}, 0x7000), Op({0xCD}, 0x5000), Op({0x21}, 0x6800, {0x7E}),
                       LdA(0x6001), LdA(0xC000)}),
         MegaRomKonami8k, 0, "no bank switching writes found"},
        {"3 MB: beyond every 8 KB type", Image(3 * 1024 * 1024, {LdA(0x6000), LdA(0x6800), LdA(0x7000), LdA(0x7800)}),
         MegaRomAscii16k, 2, "writes to 6000h x1, 6800h x1, 7000h x1, 7800h x1; ASCII/16kB 2"},
        {"136 KB: no whole 16 KB banks", Image(136 * 1024, {LdA(0x6000), LdA(0x7000)}), MegaRomAscii8k, 2,
         "writes to 6000h x1, 7000h x1; ASCII/8kB 2, KONAMI5/8kB 1, KONAMI4/8kB 1"},
        {"3 MB with Konami SCC writes only: nothing fits, the 16 KB default",
         Image(3 * 1024 * 1024, {LdA(0x5000), LdA(0x9000)}), MegaRomAscii16k, 0,
         "writes to 5000h x1, 9000h x1: no type fits them"},
    };
    for (const DetectCase& c : cases) {
        SCOPED_TRACE(c.what);
        const MegaRomGuess guess = GuessMegaRomType(c.image.data(), c.image.size());
        EXPECT_EQ(guess.type, c.type);
        EXPECT_EQ(guess.score, c.score);
        EXPECT_EQ(DescribeGuess(guess), c.reason);
    }
}

TEST(MegaRomDetector, MapperReachTakesBankSizeAndRegisterWidth) {
    struct Case {
        int type;
        int blocks;
        bool fits;
    } cases[] = {
        {MegaRomAscii8k, 256, true},    {MegaRomAscii8k, 257, false},  {MegaRomKonami8k, 256, true},
        {MegaRomAscii16k, 512, true},   {MegaRomAscii16k, 514, false}, {MegaRomAscii16k, 17, false},
        {MegaRomKonami16k, 512, true},  {MegaRomKonami5, 300, false},  {MegaRomTypeCount, 16, false},
    };
    for (const Case& c : cases) EXPECT_EQ(MapperCanAddress(c.type, c.blocks), c.fits) << c.type << " " << c.blocks;
}
