// SPDX-License-Identifier: GPL-3.0-or-later
// What C-BIOS starts of a tape named without a cartridge: a binary file runs
// as after BLOAD"CAS:",R; any other tape says what it needs, or what is
// wrong with it, and the machine runs on.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/media_change.h"
#include "app/startup.h"
#include "machine/machine.h"
#include "machine/tape_boot.h"
#include "tests/support/machine_run.h"
#include "tests/support/run_program.h"
#include "tests/support/tape_images.h"
#include "tests/support/trap_caller.h"

namespace {

constexpr uint8_t Binary = 0xD0, Basic = 0xD3, Ascii = 0xEA;
constexpr uint8_t Padding = 0xA5;   // what roms/tape_program.asm must not find behind itself

// roms/tape_program.asm, loaded at 9000h and started at 9004h, with padding
// behind it in its block, and then a block of four bytes it reads on.
TapeBytes ProgramTape() {
    const TapeBytes program = ReadWholeFile(TAVO_TEST_ROM_DIR "/tape_program.bin");
    return TapeImage({TapeFileHeader(Binary, "TAVOPR"),
                      JoinBytes({BinaryDataBlock(0x9000, 0x9004, program), TapeBytes(8, Padding)}),
                      {'M', 'O', 'R', 'E'}});
}

std::string TextOf(const std::string& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CbiosTapeStart : public CbiosProgramTest {};

}  // namespace

// Our program tells the debug device that it found interrupts enabled, page
// 1 showing the main ROM, RAM in pages 2 and 3, the stack in page 3, all of
// itself and nothing more, and the tape at the next block; then it ends the
// run with status 7. On every model, and the tape stays as it was.
TEST_F(CbiosTapeStart, ABinaryTapeOfOurOwnStartsAndReadsOn) {
    const std::string tape = dir.File("own.cas");
    const TapeBytes image = ProgramTape();
    WriteWholeFile(tape, image);
    for (const char* model : {"-msx1", "-msx2", "-msx2+"}) {
        const ProgramResult r = RunHeadless(std::string(model) + " --frames 3000 -debugdevice out.txt -tape own.cas",
                                            dir.path.string());
        EXPECT_EQ(r.status, 7) << model << "\n" << r.output;
        EXPECT_NE(r.output.find("Tape own.cas: starting its binary file 'TAVOPR' (9000h-"), std::string::npos)
            << r.output;
        EXPECT_EQ(TextOf(dir.File("out.txt")).substr(0, 16), "I+P+R+S+E+ MORE\n") << model;
        EXPECT_EQ(ReadWholeFile(tape), image);
    }
}

// Each tape says in one line what keeps C-BIOS from starting it, and the
// machine runs its frames all the same; with a cartridge the tape only waits.
TEST_F(CbiosTapeStart, OtherTapesSayWhatTheyNeed) {
    const TapeBytes binary = TapeFileHeader(Binary, "GAME  ");
    struct Case {
        const char* name;
        TapeBytes image;
        std::string options;
        std::vector<std::string> said;
    } cases[] = {
        {"basic.cas", TapeImage({TapeFileHeader(Basic, "PROG  "), TapeBytes(40, 0x81)}), "",
         {"Tape basic.cas starts with a BASIC program (CLOAD) 'PROG': C-BIOS starts binary files only, as it has "
          "no BASIC; put your own system ROMs with MSX-BASIC (msx2.rom, msx2ext.rom) in ",
          "(README: Your own system ROMs)\n"}},
        {"text.cas", TapeImage({TapeFileHeader(Ascii, "LIST  "), {'1', '0', ' ', 'E', 'N', 'D', '\r', '\n'}}),
         "-msx1", {"Tape text.cas starts with a BASIC program in text (RUN\"CAS:\") 'LIST'", "(msx.rom)"}},
        {"data.cas", TapeImage({TapeFileHeader(0x01, "TABLE ")}), "-msx2+",
         {"Tape data.cas starts with a file that is not a binary one (BLOAD\"CAS:\",R) 'TABLE'",
          "(msx2p.rom, msx2pext.rom)"}},
        {"cut.cas", TapeImage({binary, JoinBytes({TapeAddresses(0x9000, 0x90FF, 0x9000), TapeBytes(100, 0xC9)})}),
         "", {"Cannot start tape cut.cas: the binary file 'GAME' is cut short: 100 of its 256 bytes (9000h-90FFh)\n"}},
        {"header.cas", TapeImage({TapeBytes(12, Binary)}), "",
         {"Cannot start tape header.cas: its first block is cut short: 12 of the 16 bytes of a file header\n"}},
        {"noise.cas", TapeBytes(300, 0x1F), "", {"Cannot start tape noise.cas: it holds no block header"}},
        {"empty.cas", {}, "", {"Tape empty.cas is empty: C-BIOS has nothing to start from it\n"}},
        {"waits.cas", ProgramTape(), "'" TAVO_TEST_ROM_DIR "/plain16k.rom'", {}},
    };
    for (const Case& c : cases) {
        WriteWholeFile(dir.File(c.name), c.image);
        const ProgramResult r =
            RunHeadless("--frames 100 -tape " + std::string(c.name) + " " + c.options, dir.path.string());
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.output;
        EXPECT_NE(r.output.find("EXITED at PC"), std::string::npos) << c.name << "\n" << r.output;
        EXPECT_EQ(r.output.find("starting its binary file"), std::string::npos) << c.name << "\n" << r.output;
        for (const std::string& text : c.said)
            EXPECT_NE(r.output.find(text), std::string::npos) << c.name << ": " << text << "\n" << r.output;
    }
}

// The tape boot stays for resets and reads from where the tape stands: after
// the program it finds no file there and says so on the screen; rewound, it
// loads the program again. A cartridge change restarts the machine as a
// start with its media would: cartridge B runs without the boot, and once
// it is out the boot is back.
TEST_F(CbiosTapeStart, ResetsAndCartridgeChangesStartTheTapeAsAStartWould) {
    const std::string tape = dir.File("loop.cas");
    WriteWholeFile(tape, TapeImage({TapeFileHeader(Binary, "LOOP  "), BinaryDataBlock(0x9000, 0x9000, {0x18, 0xFE})}));
    struct Screen {
        bool found = false, readError = false;
    } screens[4];
    bool bootWithCartridge = true, bootAfterIt = false;
    std::string cartridgeMark;
    MachineRun run;
    run.arguments = {"-tape", tape};
    run.frames = 1500;
    auto look = [](Machine& m, Screen& screen) {
        screen.found = VramHolds(m, "Found:LOOP");
        screen.readError = VramHolds(m, "Tape read error");
    };
    run.atFrame = [&](Machine& m, int frame) {
        if (frame == 300) {
            look(m, screens[0]);
            ResetMachine(m, true);
        } else if (frame == 600) {
            look(m, screens[1]);
            RewindTape(m);
            ResetMachine(m, true);
        } else if (frame == 900) {
            look(m, screens[2]);
            RewindTape(m);
            InsertCartridge(m, 1, TAVO_TEST_ROM_DIR "/plain16k.rom");
            bootWithCartridge = TapeBootPlaced(m);
        } else if (frame == 1200) {
            for (uint16_t at = 0xC000; at < 0xC004; at++) cartridgeMark.push_back(char(MapperRam(m, at)));
            InsertCartridge(m, 1, "");
            bootAfterIt = TapeBootPlaced(m);
        }
    };
    run.atEnd = [&](Machine& m) { look(m, screens[3]); };
    RunMachine(run);
    ASSERT_EQ(run.framesRun, 1500) << run.output;
    EXPECT_TRUE(screens[0].found && !screens[0].readError) << "started";
    EXPECT_TRUE(!screens[1].found && screens[1].readError) << "reset behind the program";
    EXPECT_TRUE(screens[2].found && !screens[2].readError) << "reset after the rewind";
    EXPECT_FALSE(bootWithCartridge);
    EXPECT_EQ(cartridgeMark, "TAVO");
    EXPECT_TRUE(bootAfterIt);
    EXPECT_TRUE(screens[3].found && !screens[3].readError) << "restarted without the cartridge";
}

// The program gets the stack as the BIOS handed it to the boot: one that
// counts its runs at 9010h and returns runs once and goes back to C-BIOS,
// which goes on to say it found no cartridge.
TEST_F(CbiosTapeStart, AProgramThatReturnsGoesBackToCbios) {
    const std::string tape = dir.File("ret.cas");
    TapeBytes program = {0x21, 0x10, 0x90, 0x34, 0xC9};   // LD HL,9010h / INC (HL) / RET
    program.resize(0x11, 0);
    WriteWholeFile(tape, TapeImage({TapeFileHeader(Binary, "RET   "), BinaryDataBlock(0x9000, 0x9000, program)}));
    bool found = false, back = false;
    int runs = 0;
    MachineRun run;
    run.arguments = {"-tape", tape};
    run.frames = 400;
    run.atEnd = [&](Machine& m) {
        found = VramHolds(m, "Found:RET");
        back = VramHolds(m, "No cartridge found");
        runs = MapperRam(m, 0x9010);
    };
    RunMachine(run);
    ASSERT_EQ(run.framesRun, 400) << run.output;
    EXPECT_TRUE(found);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(back);
}

// A binary tape put into C-BIOS sitting without a cartridge restarts the MSX
// with it, as a cartridge would; once a program came from tape, the next
// tape only goes into the player (a game may ask for its second tape).
TEST_F(CbiosTapeStart, ATapeInsertedIntoAnIdleCbiosStartsAndTheNextOneWaits) {
    const std::string first = dir.File("first.cas"), second = dir.File("second.cas");
    const TapeBytes loop = BinaryDataBlock(0x9000, 0x9000, {0x18, 0xFE});   // JR $
    WriteWholeFile(first, TapeImage({TapeFileHeader(Binary, "FIRST "), loop}));
    WriteWholeFile(second, TapeImage({TapeFileHeader(Binary, "SECOND"), loop}));
    bool idle = false, firstFound = false, secondFound = true;
    MachineRun run;
    run.frames = 900;
    run.atFrame = [&](Machine& m, int frame) {
        if (frame == 300) {
            idle = VramHolds(m, "No cartridge found");
            InsertTape(m, first);
        } else if (frame == 600) {
            firstFound = VramHolds(m, "Found:FIRST");
            InsertTape(m, second);
        }
    };
    run.atEnd = [&](Machine& m) { secondFound = VramHolds(m, "Found:SECOND"); };
    RunMachine(run);
    ASSERT_EQ(run.framesRun, 900) << run.output;
    EXPECT_TRUE(idle);
    EXPECT_TRUE(firstFound);
    EXPECT_FALSE(secondFound);
    EXPECT_NE(run.output.find("Tape: first.cas, its binary file starts (the MSX restarted)\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Tape: second.cas, at its start\n"), std::string::npos) << run.output;
}
