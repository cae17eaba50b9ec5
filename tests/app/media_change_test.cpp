// SPDX-License-Identifier: GPL-3.0-or-later
// Inserting and ejecting cartridges, disks and the tape while the machine
// runs, as the menus and a file dropped on the window do.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>

#include "app/media_change.h"
#include "machine/cartridge.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "storage/storage.h"
#include "tests/machine/machine_fixture.h"
#include "tests/support/machine_run.h"

namespace fs = std::filesystem;

namespace {

const std::string Plain16k = TAVO_TEST_ROM_DIR "/plain16k.rom";

// The signature plain16k's initialisation writes to C000h.
std::string Signature(Machine& m) {
    std::string text;
    for (uint16_t a = 0xC000; a < 0xC004; a++) text += char(ReadMemory(m, a));
    return text;
}

}  // namespace

TEST(MediaChange, ImageKindsFollowTheExtension) {
    struct Case {
        const char* name;
        MediaKind kind;
    } cases[] = {
        {"game.rom", MediaKind::Cartridge}, {"/a/b/GAME.ROM", MediaKind::Cartridge},
        {"game.rom.gz", MediaKind::Cartridge}, {"x.mx2", MediaKind::Cartridge}, {"x.ri", MediaKind::Cartridge},
        {"disk.dsk", MediaKind::Disk}, {"disk.DSK.gz", MediaKind::Disk}, {"tape.cas", MediaKind::Tape},
        {"notes.txt", MediaKind::Unknown}, {"rom", MediaKind::Unknown}, {"dir.rom/file", MediaKind::Unknown},
        {"x.gz", MediaKind::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(MediaKindOf(c.name), c.kind) << c.name;
}

// A cartridge goes in: the MSX restarts and runs it. A file that is no
// cartridge leaves the running one alone; ejecting restarts without it.
TEST(MediaChange, ACartridgeRestartsTheMachineWithIt) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    machine_test::ScratchDir dir;
    const std::string notCartridge = dir.File("notes.rom");
    machine_test::WriteFile(notCartridge, std::vector<uint8_t>(16384, 0x55));
    std::string before, inserted, afterRefused, afterEject;
    bool refused = true, loadedAfterEject = true;
    MachineRun run;
    run.frames = 400;
    run.atFrame = [&](Machine& m, int frame) {
        if (frame == 60) {
            before = Signature(m);
            EXPECT_TRUE(InsertCartridge(m, 0, Plain16k));
        }
        if (frame == 200) {
            inserted = Signature(m);
            refused = !InsertCartridge(m, 0, notCartridge);
        }
        if (frame == 260) {
            afterRefused = Signature(m);
            EXPECT_TRUE(InsertCartridge(m, 0, ""));
        }
        if (frame == 399) {
            afterEject = Signature(m);
            loadedAfterEject = CartridgeLoaded(m, 0);
        }
    };
    RunMachine(run);
    EXPECT_NE(before, "TAVO");
    EXPECT_EQ(inserted, "TAVO");
    EXPECT_TRUE(refused);
    EXPECT_EQ(afterRefused, "TAVO") << "the running cartridge goes on";
    EXPECT_NE(afterEject, "TAVO") << "RAM cleared and nothing writes it";
    EXPECT_FALSE(loadedAfterEject);
    for (const char* said : {"Cartridge A: plain16k.rom (the MSX restarted)\n",
                             "Cannot start 'notes.rom' as a cartridge: the file holds no cartridge header \"AB\" "
                             "at its start, at 4000h or at 8000h\n",
                             "Cartridge A ejected: the MSX restarted\n"})
        EXPECT_NE(run.output.find(said), std::string::npos) << said << run.output;
    EXPECT_EQ(run.framesRun, 400);
}

// -rom chose the type of the cartridge named at the start; a MegaROM put in
// later has its type found from the image, as without -rom.
TEST(MediaChange, AMegaRomInsertedLaterHasItsOwnType) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    machine_test::ScratchDir dir;
    // 128 KB whose code switches ASCII/16kB banks through 6000h and 77FFh.
    std::vector<uint8_t> image = machine_test::CartridgeImage(16);
    const uint8_t code[] = {0x32, 0x00, 0x60, 0x32, 0xFF, 0x77};
    std::copy(std::begin(code), std::end(code), image.begin() + 0x200);
    const std::string megaRom = dir.File("ascii16.rom");
    machine_test::WriteFile(megaRom, image);
    int typeFound = -1;
    MachineRun run;
    run.frames = 20;
    run.atFrame = [&](Machine& m, int frame) {
        if (frame != 10) return;
        m.options.romTypeChosen[0] = m.options.romTypeChosen[1] = true;   // as -rom 0 does
        m.options.romTypeA = m.options.romTypeB = MegaRomKonami8k;
        EXPECT_TRUE(InsertCartridge(m, 0, megaRom));
        typeFound = m.options.romTypeA;
    };
    RunMachine(run);
    EXPECT_EQ(typeFound, MegaRomAscii16k) << run.output;
}

TEST(MediaChange, DisksAndTapesGoInAndOut) {
    machine_test::MachineUnderTest t;
    Machine& m = t.m;
    m.options.diska = m.options.diskb = m.options.tape = nullptr;
    machine_test::ScratchDir dir;
    const std::string disk = dir.File("new.dsk"), tape = dir.File("new.cas"), text = dir.File("notes.txt");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(InsertDroppedFile(m, disk));
    EXPECT_TRUE(DiskReady(m, 0));
    EXPECT_EQ(fs::file_size(disk), 737280u) << "a new disk is formatted";
    EXPECT_STREQ(m.options.diska, disk.c_str());
    EXPECT_TRUE(InsertDisk(m, 1, disk + "x"));
    EXPECT_TRUE(InsertDisk(m, 0, ""));
    EXPECT_FALSE(DiskReady(m, 0));
    EXPECT_EQ(m.options.diska, nullptr);
    EXPECT_TRUE(DiskReady(m, 1));

    EXPECT_TRUE(InsertDroppedFile(m, tape));
    ASSERT_NE(m.storage.TapeStream, nullptr);
    std::fputs("data", m.storage.TapeStream);
    RewindTape(m);
    EXPECT_EQ(std::ftell(m.storage.TapeStream), 0);
    EXPECT_FALSE(InsertDroppedFile(m, text));
    EXPECT_FALSE(fs::exists(text));
    EXPECT_TRUE(InsertTape(m, ""));
    EXPECT_EQ(m.storage.TapeStream, nullptr);
    RewindTape(m);
    const std::string said = testing::internal::GetCapturedStdout();
    for (const std::string& line :
         {"'" + disk + "' did not exist: created an empty 720 KB disk\n", std::string("Disk A: new.dsk\n"),
          std::string("Disk B: new.dskx\n"), std::string("Disk A ejected\n"),
          "'" + tape + "' did not exist: created an empty tape\n", std::string("Tape: new.cas, at its start\n"),
          std::string("Tape rewound\n"),
          std::string("'notes.txt' is not a cartridge (.rom), disk (.dsk) or tape (.cas) image\n"),
          std::string("Tape ejected\n"), std::string("No tape to rewind\n")})
        EXPECT_NE(said.find(line), std::string::npos) << line << said;
    // A name the menu's buffer cannot keep is refused, not cut.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(InsertDisk(m, 1, dir.File(std::string(300, 'x') + ".dsk")));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("File name too long"), std::string::npos);
    EXPECT_TRUE(DiskReady(m, 1)) << "the disk in the drive stays";
    // A folder dropped on the window is a disk of its files.
    const std::string folder = dir.File("folder");
    fs::create_directory(folder);
    machine_test::WriteFile(folder + "/game.bin", {1, 2, 3});
    testing::internal::CaptureStdout();
    EXPECT_TRUE(InsertDroppedFile(m, folder));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Disk A: folder\n"), std::string::npos);
    EXPECT_TRUE(DiskReady(m, 0));
    EXPECT_STREQ(m.options.diska, folder.c_str());
    for (int d = 0; d < DriveCount; d++) CloseDiskImage(m, d);
}
