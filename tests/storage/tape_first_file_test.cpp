// SPDX-License-Identifier: GPL-3.0-or-later
// The first file of a tape image, as the BIOS would read it: its kind and
// name, a binary file's addresses, and what is wrong with a damaged tape.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "storage/tape_first_file.h"
#include "tests/support/tape_images.h"

namespace {

using Bytes = TapeBytes;

Bytes Repeat(uint8_t value, size_t count) {
    return Bytes(count, value);
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

}  // namespace

TEST(TapeFirstFile, KindsNamesAndDamagesComeFromTheFirstBlocks) {
    const Bytes binary = TapeFileHeader(0xD0, "GAME  ");
    const Bytes page = TapeAddresses(0x9000, 0x90FF, 0x9000);   // 256 bytes
    struct Case {
        const char* what;
        Bytes image;
        TapeFileKind kind;
        std::string name;
        std::string problem;   // empty: none
    } cases[] = {
        {"nothing", {}, TapeFileKind::Empty, "", ""},
        {"no header", Repeat(0x1F, 100), TapeFileKind::Damaged, "",
         "it holds no block header (1F A6 DE BA CC 13 7D 74 at a multiple of 8 bytes)"},
        {"a header off the multiples of 8", JoinBytes({Repeat(0, 3), TapeBlockHeader, binary}),
         TapeFileKind::Damaged, "", "it holds no block header"},
        {"header block cut at the end", TapeImage({JoinBytes({Repeat(0xD0, 10), Text("AB")})}),
         TapeFileKind::Damaged, "", "its first block is cut short: 12 of the 16 bytes of a file header"},
        {"header block cut by the next header", TapeImage({Repeat(0xD0, 8), binary}), TapeFileKind::Damaged, "",
         "its first block is cut short: 8 of the 16 bytes of a file header"},
        {"kind bytes not alike", TapeImage({JoinBytes({Repeat(0xD0, 9), Bytes{0xD3}, Text("GAME  ")})}),
         TapeFileKind::Damaged, "GAME", "its first block is no file header (ten bytes alike, then the name)"},
        {"tokenised BASIC", TapeImage({TapeFileHeader(0xD3, "PROG  "), Repeat(0x81, 30)}), TapeFileKind::Basic,
         "PROG", ""},
        {"BASIC as text", TapeImage({TapeFileHeader(0xEA, "LIST  "), Text("10 PRINT\r\n")}), TapeFileKind::Ascii,
         "LIST", ""},
        {"another kind", TapeImage({TapeFileHeader(0x55, "DATA\x01 ")}), TapeFileKind::Other, "DATA?", ""},
        {"binary without a data block", TapeImage({binary}), TapeFileKind::Damaged, "GAME",
         "the binary file 'GAME' has no data block behind its header"},
        {"binary cut in its addresses", TapeImage({binary, Bytes{0x00, 0x90, 0xFF, 0x90}}), TapeFileKind::Damaged,
         "GAME", "the data block of 'GAME' is cut short: 4 of its 6 address bytes"},
        {"binary ending before it begins",
         TapeImage({binary, JoinBytes({TapeAddresses(0x9000, 0x8FFF, 0x9000), Repeat(0, 8)})}), TapeFileKind::Damaged,
         "GAME", "the binary file 'GAME' would end at 8FFFh, before it begins at 9000h"},
        {"binary cut in its bytes", TapeImage({binary, JoinBytes({page, Repeat(0xC9, 100)})}), TapeFileKind::Damaged,
         "GAME", "the binary file 'GAME' is cut short: 100 of its 256 bytes (9000h-90FFh)"},
        {"binary cut by the next block", TapeImage({binary, JoinBytes({page, Repeat(0xC9, 122)}), Repeat(0xC9, 200)}),
         TapeFileKind::Damaged, "GAME", "the binary file 'GAME' is cut short: 122 of its 256 bytes"},
    };
    for (const Case& c : cases) {
        const TapeFirstFile file = ReadTapeFirstFile(c.image);
        EXPECT_EQ(file.kind, c.kind) << c.what << ": " << file.problem;
        EXPECT_EQ(file.name, c.name) << c.what;
        if (c.problem.empty()) EXPECT_EQ(file.problem, "") << c.what;
        else EXPECT_EQ(file.problem.substr(0, c.problem.size()), c.problem) << c.what;
    }
}

// A whole binary file found as TAPION finds its blocks: behind a gap, past
// bytes that look like a header but stand off the multiples of 8; the data
// block may end at the end of the file or run on in padding.
TEST(TapeFirstFile, ABinaryFileGivesItsAddresses) {
    const Bytes program = JoinBytes({TapeAddresses(0x8000, 0x8003, 0x8002), Bytes{1, 2, 3, 4}});
    const Bytes fakeHeader = JoinBytes({Repeat(0, 4), TapeBlockHeader, Repeat(0, 4)});
    const Bytes images[] = {
        TapeImage({TapeFileHeader(0xD0, "ABCDEF"), program}),
        JoinBytes({TapeImage({TapeFileHeader(0xD0, "ABCDEF")}), Repeat(0xFF, 16), fakeHeader, TapeImage({program}),
                   Repeat(0xA5, 5)}),
        TapeImage({TapeFileHeader(0xD0, "ABCDEF"), program, TapeFileHeader(0xD3, "NEXT  ")}, 0x55),
    };
    for (const Bytes& image : images) {
        const TapeFirstFile file = ReadTapeFirstFile(image);
        EXPECT_EQ(file.kind, TapeFileKind::Binary) << file.problem;
        EXPECT_EQ(file.name, "ABCDEF");
        EXPECT_EQ(file.load, 0x8000);
        EXPECT_EQ(file.end, 0x8003);
        EXPECT_EQ(file.start, 0x8002);
    }
    // A file of 64 KB fits in what is read of the tape's start.
    const Bytes whole =
        TapeImage({TapeFileHeader(0xD0, "BIG   "), JoinBytes({TapeAddresses(0, 0xFFFF, 0x100), Repeat(0, 65536)})});
    EXPECT_EQ(ReadTapeFirstFile(whole).kind, TapeFileKind::Binary) << ReadTapeFirstFile(whole).problem;
}
