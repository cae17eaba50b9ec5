// The two cartridge slots: plain ROMs and MegaROMs with their bank registers.
//
// Cartridge A sits in slot 1, cartridge B in slot 2. Images of up to 32 KB are
// plain ROMs at a fixed address; larger ones are MegaROMs whose 8 KB blocks are
// switched into 4000h-BFFFh by writes to the cartridge, after one of the mapper
// types below (the image does not tell which; the user's option does).
#pragma once
#include <cstdint>

struct Machine;

constexpr int MaxCartridgeBlocks = 256;   // 2 MB in 8 KB blocks

struct CartridgeState {
    // The image's 8 KB blocks in file order; missing ones are the empty page.
    uint8_t* CartridgeBlocks[2][MaxCartridgeBlocks] = {};
    // 0 when bank switching is off, else the block count rounded up to a power of
    // two, minus 1.
    uint8_t CartridgeBlockMask[2] = {};
    // The block now shown at 4000h, 6000h, 8000h and A000h. Wider than a byte:
    // a 16 KB bank register selects block 2 x value, up to 510.
    uint16_t CartridgeBanks[2][4] = {};
    // The SCC's 256-byte register window at 9800h-98FFh as last written.
    uint8_t SccRegisters[256] = {};
};

enum class CartridgeLoad { Loaded, Absent, Failed };

enum MegaRomType {
    MegaRomKonami8k, MegaRomKonami16k, MegaRomKonami5, MegaRomKonami4,
    MegaRomAscii8k, MegaRomAscii16k, MegaRomMsxDos2, MegaRomTypeCount
};

// Loads a (possibly gzip-compressed) image into cartridge slot s (0 = A in slot
// 1, 1 = B in slot 2) with the mapper type from the options. Absent when the
// file does not open; Failed for an image that is not a valid cartridge.
CartridgeLoad LoadCartridge(Machine& m, const char* name, int s);
// A processor write to a page that is not writable RAM: bank switching and SCC.
void CartridgeWrite(Machine& m, uint16_t address, uint8_t value);
// Releases the loaded blocks of both cartridges.
void ReleaseCartridges(Machine& m);

// The mapper type as printed ("KONAMI/8kB", ...); null outside 0..6.
const char* MegaRomTypeName(int type);
