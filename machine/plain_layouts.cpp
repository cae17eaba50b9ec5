// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/plain_layouts.h"

#include <cstdio>

namespace {

constexpr int BlockSize = 0x2000;

struct PlainLayout {
    int blocks;         // the image's size in 8 KB blocks
    int headerOffset;   // where "AB" is in the file
    int firstWindow;    // the 8 KB window the image's first byte shows in
    int windows;        // the 8 KB windows that answer, from firstWindow
};

// Tried in order; the first whose header is plausible wins. A header at 4000h
// comes before one at 8000h, as the BIOS looks there first.
constexpr PlainLayout PlainLayouts[] = {
    {1, 0x0000, 2, 2},   // 8 KB at 4000h, mirrored at 6000h
    {1, 0x0000, 4, 2},   // 8 KB at 8000h, mirrored at A000h
    {2, 0x0000, 2, 2},   // 16 KB at 4000h-7FFFh
    {2, 0x0000, 4, 2},   // 16 KB at 8000h-BFFFh
    {4, 0x0000, 2, 4},   // 32 KB at 4000h-BFFFh
    {4, 0x4000, 0, 4},   // 32 KB at 0000h-7FFFh
    {6, 0x4000, 0, 6},   // 48 KB at 0000h-BFFFh
    {6, 0x8000, 0, 6},   //   the same with its header at 8000h
    {8, 0x4000, 0, 8},   // 64 KB at 0000h-FFFFh
    {8, 0x8000, 0, 8},   //   the same with its header at 8000h
};

constexpr bool HeadersWhereTheBiosLooks() {
    for (const PlainLayout& l : PlainLayouts) {
        const int header = l.firstWindow * BlockSize + l.headerOffset;
        if (header != 0x4000 && header != 0x8000) return false;
        if (l.firstWindow + l.windows > 8 || l.windows < l.blocks) return false;
    }
    return true;
}
static_assert(HeadersWhereTheBiosLooks());

// The header's initialisation, statement and BASIC text addresses (DEVICE is
// not checked: the BIOS only calls it when a program names the device).
constexpr int HeaderAddressOffsets[] = {2, 4, 8};
constexpr int HeaderSize = 16;

unsigned Word(const uint8_t* p) {
    return p[0] | p[1] << 8;
}

bool HeaderPlausible(const uint8_t* image, size_t size, const PlainLayout& l) {
    if (size < size_t(l.headerOffset + HeaderSize)) return false;
    const uint8_t* header = image + l.headerOffset;
    if (header[0] != 'A' || header[1] != 'B') return false;
    const unsigned low = unsigned(l.firstWindow * BlockSize);
    const unsigned high = unsigned((l.firstWindow + l.windows) * BlockSize);
    for (int offset : HeaderAddressOffsets) {
        const unsigned address = Word(header + offset);
        if (address != 0 && (address < low || address >= high)) return false;
    }
    return true;
}

}  // namespace

int PlainLayoutBlocks(size_t imageSize) {
    const size_t blocks = (imageSize + BlockSize - 1) / BlockSize;
    if (blocks <= 2) return blocks == 0 ? 1 : int(blocks);
    if (blocks <= PlainRomMaxBlocks) return int(blocks + 1) & ~1;   // 3 → 4, 5 → 6, 7 → 8
    return 0;
}

std::optional<PlainPlacement> FindPlainLayout(const uint8_t* image, size_t size) {
    const int blocks = PlainLayoutBlocks(size);
    for (const PlainLayout& l : PlainLayouts) {
        if (l.blocks == blocks && HeaderPlausible(image, size, l))
            return PlainPlacement{l.blocks, l.firstWindow, l.windows};
    }
    return std::nullopt;
}

std::optional<PlainPlacement> PlacementByInitAddress(const uint8_t* image, size_t size) {
    const int blocks = PlainLayoutBlocks(size);
    if (blocks == 0 || blocks > 4 || size < 4) return std::nullopt;
    int first = 2 * (image[3] >> 6);
    if (blocks == 4 && first == 4) first = 2;
    const int windows = blocks < 2 ? 2 : blocks;
    if (first + windows > 8) return std::nullopt;
    return PlainPlacement{blocks, first, windows};
}

std::string DescribePlacement(const PlainPlacement& p) {
    char text[64];
    const unsigned start = unsigned(p.firstWindow * BlockSize);
    const unsigned imageEnd = start + unsigned(p.blocks * BlockSize);
    if (p.windows > p.blocks) {
        std::snprintf(text, sizeof text, "%dkB plain ROM at %04Xh (mirrored at %04Xh)", p.blocks * 8, start,
                      imageEnd);
    } else {
        std::snprintf(text, sizeof text, "%dkB plain ROM at %04Xh-%04Xh", p.blocks * 8, start, imageEnd - 1);
    }
    return text;
}
