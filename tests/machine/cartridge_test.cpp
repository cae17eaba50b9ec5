#include <gtest/gtest.h>
#include <cstring>

#include "machine/cartridge.h"
#include "machine/machine.h"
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
        SwitchCase{1, 0x7FFF, 2, {4, 5, 2, 3}}, SwitchCase{1, 0xBFFF, 9, {0, 1, -1, -1}},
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

TEST(Cartridge, SixteenKilobyteBanksPastTheImageStayInsideTheBlockTable) {
    CartridgeMachine t(CartridgeImage(256), 5);   // 2 MB: mask 255, 16 KB banks
    for (int value : {0x7F, 0x80, 0xFF}) {
        WriteMemory(t.m, 0x7000, static_cast<uint8_t>(value));
        const int first = 2 * value;
        EXPECT_EQ(ShownBlock(t, 4), first < 256 ? first : -1) << value;
        EXPECT_EQ(ShownBlock(t, 5), first + 1 < 256 ? first + 1 : -1) << value;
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

struct PlainCase {
    int blocks;
    uint8_t initHigh;
    int startWindow;   // -1: rejected
};

class PlainRom : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainRom, GoesWhereItsInitialisationAddressPoints) {
    const PlainCase c = GetParam();
    MachineUnderTest t(8, 1);
    ScratchDir dir;
    WriteFile(dir.File("plain.rom"), CartridgeImage(c.blocks, c.initHigh));
    ::testing::internal::CaptureStdout();
    const CartridgeLoad result = LoadCartridge(t.m, dir.File("plain.rom").c_str(), 0);
    const std::string log = ::testing::internal::GetCapturedStdout();
    const std::string head = "Found " + dir.File("plain.rom") + ":\n  Cartridge A: Loading..." +
                             std::to_string(c.blocks) + " blocks...";
    if (c.startWindow < 0) {
        EXPECT_EQ(result, CartridgeLoad::Failed);
        const std::string why = c.blocks == 4 ? "a 32 KB image cannot start at C000h"
                                              : std::to_string(c.blocks * 8) + " KB cartridge images are not supported";
        EXPECT_EQ(log, head + "FAILED\n  " + why + "\n");
        for (int w = 0; w < 8; ++w) EXPECT_EQ(t.m.memory.SlotMap[1][0][w], t.m.memory.EmptyPage);
        return;
    }
    char where[32];
    std::snprintf(where, sizeof where, "%dkB at %04Xh\n", c.blocks * 8, c.startWindow * 0x2000);
    EXPECT_EQ(result, CartridgeLoad::Loaded);
    EXPECT_EQ(log, head + where);
    WritePrimarySlot(t.m, 0x55);   // every page in slot 1
    for (int w = 0; w < 8; ++w) {
        const bool inside = w >= c.startWindow && w < c.startWindow + c.blocks;
        EXPECT_EQ(ShownBlock(t, w), inside ? w - c.startWindow : -1) << w;
    }
    EXPECT_EQ(t.m.carts.CartridgeBlockMask[0], 0);
    WriteMemory(t.m, 0x6000, 1);   // no bank switching in a plain ROM
    EXPECT_EQ(ShownBlock(t, 3), c.startWindow <= 3 && 3 < c.startWindow + c.blocks ? 3 - c.startWindow : -1);
}

INSTANTIATE_TEST_SUITE_P(Cartridge, PlainRom,
                         ::testing::Values(PlainCase{2, 0x40, 2}, PlainCase{2, 0x7F, 2}, PlainCase{2, 0x80, 4},
                                           PlainCase{2, 0x00, 0}, PlainCase{2, 0xC0, 6}, PlainCase{4, 0x40, 2},
                                           PlainCase{4, 0x80, 2}, PlainCase{4, 0x00, 0}, PlainCase{4, 0xC0, -1},
                                           PlainCase{1, 0x40, -1}, PlainCase{3, 0x40, -1}));

// Bad images: each gets its message and outcome, and the slot stays empty.
struct BadImage {
    const char* what;
    std::vector<uint8_t> bytes;
    uint8_t type;
    std::string log;   // after "Found <name>:\n"
};

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Cartridge, BadImagesFailWithTheirMessage) {
    ScratchDir dir;
    const std::vector<uint8_t> gz = GzipBytes(CartridgeImage(16), dir.File("packed.gz"));
    std::vector<uint8_t> damaged = gz;
    for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 64; ++i) damaged[i] ^= 0x5A;
    const std::vector<uint8_t> truncated(gz.begin(), gz.begin() + static_cast<long>(gz.size() / 2));
    std::vector<uint8_t> noHeader = CartridgeImage(4);
    noHeader[1] = 'C';

    const char* noHeaderWhy = "  Not a valid cartridge ROM\n  the file does not begin with the cartridge header \"AB\"\n";
    const char* brokenWhy =
        "  Cartridge A: Loading...FAILED\n  the image is not a whole number of 8 KB blocks (or it is damaged)\n";
    const char* oddBanksWhy = "blocks...FAILED\n  a MegaROM with 16 KB banks needs whole 16 KB banks, not ";
    const BadImage cases[] = {
        {"no AB", noHeader, 0, noHeaderWhy},
        {"empty file", {}, 0, noHeaderWhy},
        {"one byte", {'A'}, 0, noHeaderWhy},
        {"not whole blocks", Concat(CartridgeImage(2), std::vector<uint8_t>(100)), 0, brokenWhy},
        {"8 KB", CartridgeImage(1), 0,
         "  Cartridge A: Loading...1 blocks...FAILED\n  8 KB cartridge images are not supported\n"},
        {"24 KB", CartridgeImage(3), 0,
         "  Cartridge A: Loading...3 blocks...FAILED\n  24 KB cartridge images are not supported\n"},
        {"odd 16 KB banks", CartridgeImage(5), 1,
         std::string("  Cartridge A: Loading...5 ") + oddBanksWhy + "5 blocks of 8 KB\n"},
        {"odd ASCII 16 KB banks", CartridgeImage(7), 5,
         std::string("  Cartridge A: Loading...7 ") + oddBanksWhy + "7 blocks of 8 KB\n"},
        {"damaged gzip", damaged, 0, brokenWhy},
        {"truncated gzip", truncated, 0, brokenWhy},
    };
    for (const BadImage& c : cases) {
        MachineUnderTest t(8, 1);
        t.m.options.romTypeA = c.type;
        const std::string name = dir.File("bad.rom");
        WriteFile(name, c.bytes);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(LoadCartridge(t.m, name.c_str(), 0), CartridgeLoad::Failed) << c.what;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Found " + name + ":\n" + c.log) << c.what;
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

TEST(Cartridge, ImagesAreCutAfterTwoMegabytes) {
    for (int blocks : {256, 257}) {
        CartridgeMachine t(CartridgeImage(blocks), 1);
        EXPECT_EQ(t.result, CartridgeLoad::Loaded);
        EXPECT_EQ(t.m.carts.CartridgeBlockMask[0], 255);
        EXPECT_NE(t.m.carts.CartridgeBlocks[0][255], t.m.memory.EmptyPage);
        WriteMemory(t.m, 0x8000, 0x7F);
        EXPECT_EQ(ShownBlock(t, 5), 255);
    }
}

}  // namespace
