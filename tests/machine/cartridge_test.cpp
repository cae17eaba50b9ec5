// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <cstring>

#include "machine/cartridge.h"
#include "machine/machine.h"
#include "machine/megarom_mappers.h"
#include "machine/memory.h"
#include "tests/machine/machine_fixture.h"

namespace {

using namespace machine_test;

constexpr uint8_t Pages1And2InSlot1 = 0x14;
constexpr uint8_t Pages1And2InSlot2 = 0x28;

// A machine with one image loaded as cartridge A and pages 1 and 2 showing slot 1.
struct CartridgeMachine : MachineUnderTest {
    ScratchDir dir;
    CartridgeLoad result;

    CartridgeMachine(const std::vector<uint8_t>& image, uint8_t type, const std::string& name = "cart.rom") {
        m.options.romTypeA = type;
        WriteFile(dir.File(name), image);
        result = LoadCartridge(m, dir.File(name).c_str(), 0);
        WritePrimarySlot(m, Pages1And2InSlot1);
    }
    // The blocks shown at 4000h, 6000h, 8000h and A000h.
    std::vector<int> Banks() const { return {ShownBlock(*this, 2), ShownBlock(*this, 3), ShownBlock(*this, 4), ShownBlock(*this, 5)}; }
};

struct SwitchCase {
    uint8_t type;
    uint16_t address;
    uint8_t value;
    std::vector<int> banks;   // blocks shown at 4000h..A000h afterwards
};

class MegaRomSwitching : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(MegaRomSwitching, SelectsTheBanksOfItsTableRow) {
    const SwitchCase c = GetParam();
    CartridgeMachine t(CartridgeImage(16), c.type);
    ASSERT_EQ(t.result, CartridgeLoad::Loaded);
    ASSERT_EQ(t.Banks(), (std::vector<int>{0, 1, 2, 3}));
    WriteMemory(t.m, c.address, c.value);
    EXPECT_EQ(t.Banks(), c.banks);
}

const std::vector<int> Unchanged = {0, 1, 2, 3};

INSTANTIATE_TEST_SUITE_P(
    Cartridge, MegaRomSwitching,
    ::testing::Values(
        // KONAMI/8kB: any address of an 8 KB page.
        SwitchCase{0, 0x4000, 9, {9, 1, 2, 3}}, SwitchCase{0, 0x6ABC, 9, {0, 9, 2, 3}},
        SwitchCase{0, 0x8000, 5, {0, 1, 5, 3}}, SwitchCase{0, 0xBFFF, 7, {0, 1, 2, 7}},
        SwitchCase{0, 0x9800, 7, Unchanged}, SwitchCase{0, 0x98FF, 7, Unchanged},
        SwitchCase{0, 0x9900, 7, {0, 1, 7, 3}},
        // KONAMI/16kB: 16 KB banks in two halves.
        SwitchCase{1, 0x8000, 3, {0, 1, 6, 7}}, SwitchCase{1, 0x4000, 3, {6, 7, 2, 3}},
        SwitchCase{1, 0x7FFF, 2, {4, 5, 2, 3}},
        SwitchCase{1, 0xBFFF, 13, {0, 1, 10, 11}},   // eight banks: bit 3 does not reach the ROM
        // KONAMI5/8kB: exactly 5000h, 7000h, 9000h, B000h.
        SwitchCase{2, 0x9000, 5, {0, 1, 5, 3}}, SwitchCase{2, 0x9001, 5, Unchanged},
        SwitchCase{2, 0x5000, 8, {8, 1, 2, 3}}, SwitchCase{2, 0x7000, 8, {0, 8, 2, 3}},
        SwitchCase{2, 0xB000, 8, {0, 1, 2, 8}}, SwitchCase{2, 0x4000, 8, Unchanged},
        SwitchCase{2, 0x9800, 5, Unchanged},
        // KONAMI4/8kB: exactly 4000h, 6000h, 8000h, A000h.
        SwitchCase{3, 0x4000, 4, {4, 1, 2, 3}}, SwitchCase{3, 0x6000, 4, {0, 4, 2, 3}},
        SwitchCase{3, 0x8000, 4, {0, 1, 4, 3}}, SwitchCase{3, 0xA000, 4, {0, 1, 2, 4}},
        SwitchCase{3, 0x5000, 4, Unchanged}, SwitchCase{3, 0x9800, 4, Unchanged},
        // ASCII/8kB: four 2 KB ranges from 6000h.
        SwitchCase{4, 0x6000, 3, {3, 1, 2, 3}}, SwitchCase{4, 0x67FF, 4, {4, 1, 2, 3}},
        SwitchCase{4, 0x6800, 4, {0, 4, 2, 3}}, SwitchCase{4, 0x7000, 4, {0, 1, 4, 3}},
        SwitchCase{4, 0x7800, 3, {0, 1, 2, 3}}, SwitchCase{4, 0x7FFF, 9, {0, 1, 2, 9}},
        SwitchCase{4, 0x5FFF, 9, Unchanged}, SwitchCase{4, 0x8000, 9, Unchanged},
        // ASCII/16kB: 6000h-6FFFh and 7000h-7FFFh.
        SwitchCase{5, 0x6800, 1, {2, 3, 2, 3}}, SwitchCase{5, 0x7FFF, 1, {0, 1, 2, 3}},
        SwitchCase{5, 0x7000, 4, {0, 1, 8, 9}}, SwitchCase{5, 0x8000, 4, Unchanged},
        // The reserved MSXDOS2 type: 6000h-7FFFh, 16 KB.
        SwitchCase{6, 0x7FFF, 2, {4, 5, 2, 3}}, SwitchCase{6, 0x8000, 2, Unchanged}));

TEST(Cartridge, BlockNumbersAreMaskedAndMissingBlocksAreEmpty) {
    CartridgeMachine ascii(CartridgeImage(6), 4);   // 48 KB: mask 7
    WriteMemory(ascii.m, 0x7800, 6);
    EXPECT_EQ(ShownBlock(ascii, 5), -1);
    WriteMemory(ascii.m, 0x7800, 0x0D);   // 13 & 7 = 5
    EXPECT_EQ(ShownBlock(ascii, 5), 5);

    CartridgeMachine konami(CartridgeImage(12), 0);   // 96 KB: mask 15
    EXPECT_EQ(konami.m.carts.CartridgeBlockMask[0], 15);
    for (uint8_t value = 12; value <= 15; ++value) {
        WriteMemory(konami.m, 0xA000, value);
        EXPECT_EQ(ShownBlock(konami, 5), -1) << int(value);
    }
}

// A bank register keeps the bits that reach an image of the mapper's banks
// rounded up to a power of two; banks past the image read as empty.
TEST(Cartridge, BankRegistersKeepTheBitsTheImageNeeds) {
    struct Case {
        uint8_t type;
        int blocks;
        uint16_t address;
        uint8_t value;
        int first;   // the block now shown at 8000h
    } cases[] = {
        {MegaRomAscii16k, 512, 0x7000, 0xFF, 510},   // 4 MB: 256 banks of 16 KB
        {MegaRomAscii16k, 512, 0x7000, 0x80, 256},
        {MegaRomAscii16k, 256, 0x7000, 0x80, 0},     // 2 MB: the top bit mirrors
        {MegaRomAscii16k, 508, 0x7000, 0xFD, 506},   // 254 banks: mask 255
        {MegaRomAscii16k, 508, 0x7000, 0xFE, -1},
        {MegaRomKonami16k, 512, 0x8000, 0xC0, 384},
        {MegaRomAscii8k, 256, 0x7000, 0xFF, 255},    // 2 MB: 256 banks of 8 KB
        {MegaRomAscii8k, 24, 0x7000, 0x25, 5},       // 192 KB: mask 31
        {MegaRomAscii8k, 24, 0x7000, 0x1A, -1},
    };
    for (const Case& c : cases) {
        CartridgeMachine t(CartridgeImage(c.blocks), c.type);
        ASSERT_EQ(t.result, CartridgeLoad::Loaded);
        WriteMemory(t.m, c.address, c.value);
        EXPECT_EQ(ShownBlock(t, 4), c.first) << c.blocks << " " << int(c.value);
        if (MegaRomMappers[c.type].banks16k) {
            EXPECT_EQ(ShownBlock(t, 5), c.first < 0 ? -1 : c.first + 1) << c.blocks << " " << int(c.value);
        }
    }
}

TEST(Cartridge, SwitchingWhilePageShowsRamChangesOnlyTheSlot) {
    // ASCII/8kB switches the bank at 8000h by a write to page 1.
    CartridgeMachine t(CartridgeImage(16), 4);
    WritePrimarySlot(t.m, 0xF4);   // page 1 in slot 1, pages 2 and 3 in slot 3
    WriteMemory(t.m, 0xFFFF, 0xA0);   // pages 2 and 3 show RAM
    ASSERT_TRUE(t.m.memory.PageWritable[2]);
    WriteMemory(t.m, 0x7000, 9);
    EXPECT_EQ(t.Window(4), t.m.memory.RamBlocks[1]);
    EXPECT_EQ(t.m.carts.CartridgeBanks[0][2], 9);
    WritePrimarySlot(t.m, Pages1And2InSlot1);
    EXPECT_EQ(ShownBlock(t, 4), 9);
}

TEST(Cartridge, SccWindowReachesTheSoundSideWhateverTheSlotHolds) {
    struct Case {
        std::vector<uint8_t> image;
        uint8_t type;
        bool reachesScc;
    };
    const Case cases[] = {
        {CartridgeImage(16), 0, true}, {CartridgeImage(16), 2, true}, {CartridgeImage(16), 4, false},
        {CartridgeImage(4, 0x40), 0, true}, {{}, 0, true},
    };
    for (const Case& c : cases) {
        MachineUnderTest t;
        ScratchDir dir;
        t.m.options.romTypeA = c.type;
        if (!c.image.empty()) {
            WriteFile(dir.File("scc.rom"), c.image);
            ASSERT_EQ(LoadCartridge(t.m, dir.File("scc.rom").c_str(), 0), CartridgeLoad::Loaded);
        }
        WritePrimarySlot(t.m, Pages1And2InSlot1);
        RecordSound(t.m);
        WriteMemory(t.m, 0x988F, 0x1F);
        WriteMemory(t.m, 0x8000, 0x07);
        if (c.reachesScc) {
            EXPECT_EQ(SoundCalls(), (std::vector<SoundCall>{{'S', 0x8F, 0x1F}})) << int(c.type);
            EXPECT_EQ(t.m.carts.SccRegisters[0x8F], 0x1F);
        } else {
            EXPECT_TRUE(SoundCalls().empty()) << int(c.type);
        }
    }
}

TEST(Cartridge, WritesOutsideTheCartridgeSlotsAreIgnored) {
    MachineUnderTest t;
    RecordSound(t.m);
    WriteMemory(t.m, 0x9800, 1);   // page 2 in slot 0
    WritePrimarySlot(t.m, Pages1And2InSlot2);
    WriteMemory(t.m, 0x3FFF, 1);   // page 0: not a cartridge address
    EXPECT_TRUE(SoundCalls().empty());
    WriteMemory(t.m, 0x9800, 1);   // slot 2, type 0: the SCC
    EXPECT_EQ(SoundCalls().size(), 1u);
}

TEST(Cartridge, UnknownMapperTypeIsReportedEvenWhenQuiet) {
    CartridgeMachine t(CartridgeImage(16), 0);
    t.m.options.romTypeA = 9;
    ::testing::internal::CaptureStdout();
    WriteMemory(t.m, 0x6000, 5);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Unknown MegaROM type 9\n");
    EXPECT_EQ(t.Banks(), (std::vector<int>{0, 1, 2, 3}));
}

TEST(Cartridge, BankTraceNamesBlockAndAddress) {
    CartridgeMachine konami(CartridgeImage(16), 0);
    konami.m.options.verbose = 8;
    ::testing::internal::CaptureStdout();
    WriteMemory(konami.m, 0xA000, 5);
    WriteMemory(konami.m, 0xA000, 5);   // the same bank again: nothing
    CartridgeMachine ascii(CartridgeImage(16), 5);
    ascii.m.options.verbose = 8;
    WriteMemory(ascii.m, 0x7000, 3);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "ROM-MAPPER: 8kB block 5 at A000h\nROM-MAPPER: 16kB block 6 at 8000h\n");
}

// A plain image of 'size' bytes: every 8 KB block tagged with its number,
// the header at headerOffset with the given initialisation and BASIC text
// addresses.
std::vector<uint8_t> PlainImage(size_t size, size_t headerOffset, uint16_t init, uint16_t text = 0) {
    std::vector<uint8_t> image(size, 0xC9);
    for (size_t b = 0; b * 0x2000 + BlockTagOffset + 1 < size; ++b) {
        image[b * 0x2000 + BlockTagOffset] = static_cast<uint8_t>(b);
        image[b * 0x2000 + BlockTagOffset + 1] = 0;
    }
    const uint8_t header[10] = {'A', 'B', uint8_t(init), uint8_t(init >> 8), 0, 0, 0, 0,
                                uint8_t(text), uint8_t(text >> 8)};
    std::copy(std::begin(header), std::end(header), image.begin() + long(headerOffset));
    return image;
}

constexpr int Pad = 0xFFFF;   // a block of the padding: FFh everywhere, no tag
constexpr int E = -1;         // the empty page

struct PlainCase {
    const char* what;
    std::vector<uint8_t> image;
    std::vector<int> windows;   // the block each 8 KB window shows; empty: refused
    std::string log;            // after "N blocks..."
};

TEST(Cartridge, PlainImagesGoWhereTheirHeaderSays) {
    const PlainCase cases[] = {
        {"8 KB at 4000h", PlainImage(0x2000, 0, 0x4010), {E, E, 0, 0, E, E, E, E},
         "8kB plain ROM at 4000h (mirrored at 6000h)"},
        {"8 KB at 8000h", PlainImage(0x2000, 0, 0x8010), {E, E, E, E, 0, 0, E, E},
         "8kB plain ROM at 8000h (mirrored at A000h)"},
        {"16 KB at 4000h", PlainImage(0x4000, 0, 0x4010), {E, E, 0, 1, E, E, E, E}, "16kB plain ROM at 4000h-7FFFh"},
        {"16 KB, INIT at the end of page 1", PlainImage(0x4000, 0, 0x7FF0), {E, E, 0, 1, E, E, E, E},
         "16kB plain ROM at 4000h-7FFFh"},
        {"16 KB at 8000h", PlainImage(0x4000, 0, 0x8010), {E, E, E, E, 0, 1, E, E}, "16kB plain ROM at 8000h-BFFFh"},
        {"16 KB BASIC program at 8000h, no INIT", PlainImage(0x4000, 0, 0, 0x8010), {E, E, E, E, 0, 1, E, E},
         "16kB plain ROM at 8000h-BFFFh"},
        {"16 KB, INIT in page 0: by its address", PlainImage(0x4000, 0, 0x0010), {0, 1, E, E, E, E, E, E},
         "16kB plain ROM at 0000h-3FFFh"},
        {"16 KB, INIT in page 3: by its address", PlainImage(0x4000, 0, 0xC010), {E, E, E, E, E, E, 0, 1},
         "16kB plain ROM at C000h-FFFFh"},
        {"32 KB at 4000h", PlainImage(0x8000, 0, 0x4010), {E, E, 0, 1, 2, 3, E, E}, "32kB plain ROM at 4000h-BFFFh"},
        {"32 KB, INIT at 8000h", PlainImage(0x8000, 0, 0x8010), {E, E, 0, 1, 2, 3, E, E},
         "32kB plain ROM at 4000h-BFFFh"},
        {"32 KB, INIT in page 0: by its address", PlainImage(0x8000, 0, 0x0010), {0, 1, 2, 3, E, E, E, E},
         "32kB plain ROM at 0000h-7FFFh"},
        {"32 KB with its header at 4000h", PlainImage(0x8000, 0x4000, 0x4010), {0, 1, 2, 3, E, E, E, E},
         "32kB plain ROM at 0000h-7FFFh"},
        {"24 KB padded", PlainImage(0x6000, 0, 0x4010), {E, E, 0, 1, 2, Pad, E, E},
         "32kB plain ROM at 4000h-BFFFh (24576 bytes, padded with FFh)"},
        {"20000 bytes padded", PlainImage(20000, 0, 0x4010), {E, E, 0, 1, 2, Pad, E, E},
         "32kB plain ROM at 4000h-BFFFh (20000 bytes, padded with FFh)"},
        {"48 KB with its header at 4000h", PlainImage(0xC000, 0x4000, 0x4010), {0, 1, 2, 3, 4, 5, E, E},
         "48kB plain ROM at 0000h-BFFFh"},
        {"48 KB with its header at 8000h", PlainImage(0xC000, 0x8000, 0x8010), {0, 1, 2, 3, 4, 5, E, E},
         "48kB plain ROM at 0000h-BFFFh"},
        {"40 KB padded", PlainImage(0xA000, 0x4000, 0x4010), {0, 1, 2, 3, 4, Pad, E, E},
         "48kB plain ROM at 0000h-BFFFh (40960 bytes, padded with FFh)"},
        {"64 KB with its header at 4000h", PlainImage(0x10000, 0x4000, 0x4010), {0, 1, 2, 3, 4, 5, 6, 7},
         "64kB plain ROM at 0000h-FFFFh"},
        {"32 KB, INIT in page 3", PlainImage(0x8000, 0, 0xC010), {}, "FAILED\n  a 32 KB image cannot start at C000h"},
    };
    for (const PlainCase& c : cases) {
        SCOPED_TRACE(c.what);
        MachineUnderTest t(8, 1);
        ScratchDir dir;
        WriteFile(dir.File("plain.rom"), c.image);
        ::testing::internal::CaptureStdout();
        const CartridgeLoad result = LoadCartridge(t.m, dir.File("plain.rom").c_str(), 0);
        const std::string log = ::testing::internal::GetCapturedStdout();
        const int blocks = int((c.image.size() + 0x1FFF) / 0x2000);
        EXPECT_EQ(log, "Found " + dir.File("plain.rom") + ":\n  Cartridge A: Loading..." + std::to_string(blocks) +
                           " blocks..." + c.log + "\n");
        EXPECT_EQ(result, c.windows.empty() ? CartridgeLoad::Failed : CartridgeLoad::Loaded);
        WritePrimarySlot(t.m, 0x55);   // every page in slot 1
        for (int w = 0; w < 8; ++w) EXPECT_EQ(ShownBlock(t, w), c.windows.empty() ? E : c.windows[w]) << w;
        EXPECT_EQ(t.m.carts.CartridgeBlockMask[0], 0);
        WriteMemory(t.m, 0x6000, 1);   // no bank switching in a plain ROM
        EXPECT_EQ(ShownBlock(t, 3), c.windows.empty() ? E : c.windows[3]);
    }
}

// Bad images: each gets its message and outcome, and the slot stays empty.
struct BadImage {
    const char* what;
    std::vector<uint8_t> bytes;
    uint8_t type;
    std::string log;   // after "Found <name>:\n"; NAME stands for the file's name
    const char* file = "bad.rom";
};

// A 720 KB disk whose boot sector says 512-byte sectors, 2 per cluster, media F9h.
std::vector<uint8_t> BootSector(size_t size) {
    std::vector<uint8_t> disk(size, 0xE5);
    const uint8_t start[] = {0xEB, 0xFE, 0x90, 'T', 'A', 'V', 'O', ' ', ' ', ' ', ' ', 0x00, 0x02, 0x02};
    std::copy(std::begin(start), std::end(start), disk.begin());
    disk[0x15] = 0xF9;
    return disk;
}

std::string Replace(std::string text, const std::string& name) {
    const size_t at = text.find("NAME");
    return at == std::string::npos ? text : text.replace(at, 4, name);
}

TEST(Cartridge, BadImagesFailWithTheirMessage) {
    ScratchDir dir;
    const std::vector<uint8_t> gz = GzipBytes(CartridgeImage(16), dir.File("packed.gz"));
    std::vector<uint8_t> damaged = gz;
    for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 64; ++i) damaged[i] ^= 0x5A;
    const std::vector<uint8_t> truncated(gz.begin(), gz.begin() + static_cast<long>(gz.size() / 2));
    std::vector<uint8_t> noHeader = CartridgeImage(4);
    noHeader[1] = 'C';
    std::vector<uint8_t> tape = {0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74};
    tape.resize(0x4000, 0xEA);
    std::vector<uint8_t> small = CartridgeImage(1);
    small.resize(4096);
    std::vector<uint8_t> overFour = CartridgeImage(512);
    overFour.push_back(0);
    std::vector<uint8_t> overFourNoHeader(overFour.size(), 0xFF);

    const char* noHeaderWhy =
        "  Not a valid cartridge ROM\n  the file holds no cartridge header \"AB\" at its start, at 4000h or at 8000h\n";
    const char* damagedWhy = "  Cartridge A: Loading...FAILED\n  the compressed image is damaged or cut short\n";
    const char* oddBanksWhy = "blocks...FAILED\n  a MegaROM with 16 KB banks needs whole 16 KB banks, not ";
    const BadImage cases[] = {
        {"no AB", noHeader, 0, noHeaderWhy},
        {"empty file", {}, 0, noHeaderWhy},
        {"one byte", {'A'}, 0, noHeaderWhy},
        {"all FFh", std::vector<uint8_t>(0x20000, 0xFF), 0, noHeaderWhy},
        {"48 KB whose header at 4000h points past the image", PlainImage(0xC000, 0x4000, 0xC010), 0, noHeaderWhy},
        {"under 8 KB", small, 0,
         "  Cartridge A: Loading...FAILED\n  the image holds only 4096 bytes: a cartridge image holds 8 KB at least\n"},
        {"over 4 MB", overFour, 5,
         "  Cartridge A: Loading...FAILED\n  the image holds more than 4 MB: no MegaROM mapper addresses that much\n"},
        {"over 4 MB without a header", overFourNoHeader, 5,
         "  Not a valid cartridge ROM\n  the file holds more than 4 MB: no cartridge is that large\n"},
        {"720 KB disk", std::vector<uint8_t>(720 * 1024, 0), 0,
         "  Not a valid cartridge ROM\n  this looks like a disk image: use -diska NAME\n"},
        {"boot sector", BootSector(100 * 1024), 0,
         "  Not a valid cartridge ROM\n  this looks like a disk image: use -diska NAME\n"},
        {"CAS blocks", tape, 0, "  Not a valid cartridge ROM\n  this looks like a tape image: use -tape NAME\n"},
        {"named .cas", std::vector<uint8_t>(0x4000, 0), 0,
         "  Not a valid cartridge ROM\n  this looks like a tape image: use -tape NAME\n", "game.CAS"},
        {"odd 16 KB banks", CartridgeImage(5), 1,
         std::string("  Cartridge A: Loading...5 ") + oddBanksWhy + "5 blocks of 8 KB\n"},
        {"odd ASCII 16 KB banks", CartridgeImage(7), 5,
         std::string("  Cartridge A: Loading...7 ") + oddBanksWhy + "7 blocks of 8 KB\n"},
        {"damaged gzip", damaged, 0, damagedWhy},
        {"truncated gzip", truncated, 0, damagedWhy},
    };
    for (const BadImage& c : cases) {
        MachineUnderTest t(8, 1);
        t.m.options.romTypeA = c.type;
        const std::string name = dir.File(c.file);
        WriteFile(name, c.bytes);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(LoadCartridge(t.m, name.c_str(), 0), CartridgeLoad::Failed) << c.what;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Found " + name + ":\n" + Replace(c.log, name)) << c.what;
        for (int w = 0; w < 8; ++w) EXPECT_EQ(t.m.memory.SlotMap[1][0][w], t.m.memory.EmptyPage) << c.what;
        EXPECT_EQ(t.m.carts.CartridgeBlockMask[0], 0) << c.what;
    }
}

TEST(Cartridge, MissingFileIsAbsentAndSilent) {
    MachineUnderTest t(8, 1);
    ScratchDir dir;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(LoadCartridge(t.m, dir.File("none.rom").c_str(), 1), CartridgeLoad::Absent);
    EXPECT_EQ(LoadCartridge(t.m, nullptr, 1), CartridgeLoad::Absent);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(Cartridge, MegaRomReportsBlocksAndMapperName) {
    MachineUnderTest t(8, 1);
    ScratchDir dir;
    t.m.options.romTypeB = 2;
    const std::string name = dir.File("mega.rom");
    WriteFile(name, CartridgeImage(16));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(LoadCartridge(t.m, name.c_str(), 1), CartridgeLoad::Loaded);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Found " + name + ":\n  Cartridge B: Loading...16 blocks...KONAMI5/8kB MegaROM\n");
    EXPECT_EQ(t.m.carts.CartridgeBlockMask[1], 15);
    WritePrimarySlot(t.m, 0xAA);   // every page in slot 2
    EXPECT_EQ(ShownBlock(t, 0), -1);
    EXPECT_EQ(ShownBlock(t, 7), -1);
    WriteMemory(t.m, 0x9000, 5);
    EXPECT_EQ(ShownBlock(t, 4), 5);
}

TEST(Cartridge, CompressedAndPlainImagesLoadAlike) {
    ScratchDir dir;
    const std::vector<uint8_t> image = CartridgeImage(16);
    WriteFile(dir.File("plain.rom"), image);
    WriteFile(dir.File("packed.rom.gz"), GzipBytes(image, dir.File("tmp.gz")));
    CartridgeMachine plain(image, 0);
    MachineUnderTest packed;
    ASSERT_EQ(LoadCartridge(packed.m, dir.File("packed.rom.gz").c_str(), 0), CartridgeLoad::Loaded);
    for (int b = 0; b < 16; ++b) {
        EXPECT_EQ(0, std::memcmp(plain.m.carts.CartridgeBlocks[0][b], packed.m.carts.CartridgeBlocks[0][b], 0x2000));
    }
    EXPECT_EQ(packed.m.carts.CartridgeBlocks[0][16], packed.m.memory.EmptyPage);
}

// Images up to what the mapper addresses load whole; a larger one is refused
// with both sizes.
TEST(Cartridge, MegaRomsAsLargeAsTheirMapperAddresses) {
    struct Case {
        uint8_t type;
        int blocks;
        int mask;            // 0: refused
        const char* failure;
    } cases[] = {
        {MegaRomAscii16k, 512, 255, ""},
        {MegaRomKonami16k, 512, 255, ""},
        {MegaRomAscii8k, 256, 255, ""},
        {MegaRomKonami5, 256, 255, ""},
        {MegaRomAscii8k, 257, 0, "the image holds 2056 KB but ASCII/8kB addresses 2048 KB at most"},
        {MegaRomKonami8k, 512, 0, "the image holds 4096 KB but KONAMI/8kB addresses 2048 KB at most"},
    };
    for (const Case& c : cases) {
        MachineUnderTest t(8, 1);
        ScratchDir dir;
        t.m.options.romTypeA = c.type;
        WriteFile(dir.File("big.rom"), CartridgeImage(c.blocks));
        ::testing::internal::CaptureStdout();
        const CartridgeLoad result = LoadCartridge(t.m, dir.File("big.rom").c_str(), 0);
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.mask ? CartridgeLoad::Loaded : CartridgeLoad::Failed) << log;
        EXPECT_EQ(t.m.carts.CartridgeBlockMask[0], c.mask);
        const std::string tail = std::to_string(c.blocks) + " blocks..." +
                                 (c.mask ? std::string(MegaRomTypeName(c.type)) + " MegaROM\n"
                                         : std::string("FAILED\n  ") + c.failure + "\n");
        ASSERT_GE(log.size(), tail.size());
        EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
        if (c.mask) {
            EXPECT_NE(t.m.carts.CartridgeBlocks[0][c.blocks - 1], t.m.memory.EmptyPage);
        }
    }
}

}  // namespace
