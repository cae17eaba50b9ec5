// SPDX-License-Identifier: GPL-3.0-or-later
// Plain cartridge images (no bank switching) of up to 64 KB, placed the way a
// real cartridge's address decoding places them.
//
// The BIOS looks for the header "AB" at 4000h and 8000h of every slot, so an
// image starts where its header lands on one of them. Each layout of the table
// says how large the image is, where in the file its header sits and which
// 8 KB windows of the slot answer; an image smaller than its windows repeats
// through them (an 8 KB ROM on a cartridge that decodes 4000h-7FFFh answers at
// 4000h and 6000h alike).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Where a plain image shows in its slot: 'windows' 8 KB windows from
// 'firstWindow' (0 for 0000h .. 7 for E000h), holding the image's 'blocks'
// 8 KB blocks over and over.
struct PlainPlacement {
    int blocks = 0;
    int firstWindow = 0;
    int windows = 0;
    bool operator==(const PlainPlacement&) const = default;
};

constexpr int PlainRomMaxBlocks = 8;   // 64 KB

// The image size in 8 KB blocks once padded to the next plain layout size
// (8, 16, 32, 48 or 64 KB); 0 for images larger than 64 KB.
int PlainLayoutBlocks(size_t imageSize);

// The layout of the table whose header is plausible in this image (the
// image's size padded to a layout size): "AB" at its header offset, and the
// initialisation, statement and BASIC text addresses zero or inside the
// windows it answers in. None when no layout fits.
std::optional<PlainPlacement> FindPlainLayout(const uint8_t* image, size_t size);

// The designed placement of a 16 or 32 KB image (and of an 8 KB one, in its
// 16 KB page) whose header is at its start but fits no layout: the top two
// bits of the initialisation address choose the 16 KB page; a 32 KB image
// whose address points at 8000h starts at 4000h. None when the image would
// run past FFFFh.
std::optional<PlainPlacement> PlacementByInitAddress(const uint8_t* image, size_t size);

// "8kB plain ROM at 4000h (mirrored at 6000h)", "48kB plain ROM at 0000h-BFFFh".
std::string DescribePlacement(const PlainPlacement& placement);
