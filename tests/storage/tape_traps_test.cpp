// SPDX-License-Identifier: GPL-3.0-or-later
// The BIOS cassette entries, called by our Z80 program on the C-BIOS MSX2,
// on .CAS images: block headers at multiples of 8, one shared position.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cpu/z80.h"
#include "machine/machine.h"
#include "storage/bios_trap.h"
#include "storage/storage.h"
#include "tests/machine/machine_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/run_program.h"
#include "tests/support/trap_caller.h"

namespace fs = std::filesystem;

namespace {

using machine_test::ScratchDir;

constexpr uint16_t Tapion = 0x00E1, Tapin = 0x00E4, Tapiof = 0x00E7, Tapoon = 0x00EA,
                   Tapout = 0x00ED, Tapoof = 0x00F0, Stmotr = 0x00F3;
const std::vector<uint8_t> CasHeader = {0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74};

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class TapeTraps : public CbiosProgramTest {
protected:
    // Runs the calls on a tape image holding 'tape'; the image afterwards.
    std::vector<uint8_t> Run(const std::vector<uint8_t>& tape, std::vector<TrapCall> calls,
                             std::vector<TrapResult>& results, const char* verbose = "1") {
        const std::string image = dir.File("tape.cas");
        WriteWholeFile(image, tape);
        TrapRun run;
        run.arguments = {"-verbose", verbose, "-tape", image, "-diska", dir.File("a.dsk"),
                         "-diskb", dir.File("b.dsk")};
        run.calls = std::move(calls);
        RunTrapCalls(run);
        EXPECT_TRUE(run.finished);
        results = run.results;
        output = run.output;
        return ReadWholeFile(image);
    }
    std::string output;
};

}  // namespace

TEST_F(TapeTraps, TapionFindsAlignedHeadersAndTapinMarksTheEnd) {
    // A header, five data bytes, three padding bytes, a second header, one byte.
    std::vector<uint8_t> tape = Join({CasHeader, {1, 2, 3, 4, 5}, {0, 0, 0}, CasHeader, {9}});
    std::vector<TrapCall> calls = {{Tapion, 0x0001}};
    for (int i = 0; i < 5; i++) calls.push_back({Tapin, 0x00C3});
    calls.push_back({Tapion, 0x0001});   // skips to position 16
    for (int i = 0; i < 3; i++) calls.push_back({Tapin, 0x00C2});
    calls.push_back({Tapion, 0x00C2});
    std::vector<TrapResult> r;
    Run(tape, calls, r, "4");
    ASSERT_EQ(r.size(), calls.size());
    EXPECT_EQ(r[0].F(), 0x00);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(r[1 + i].A(), i + 1);
        EXPECT_EQ(r[1 + i].F(), 0xC2) << "only the carry flag changes";
    }
    EXPECT_EQ(r[6].F(), 0x00);
    EXPECT_EQ(r[7].af, 0x09C2);   // the byte behind the second header
    EXPECT_EQ(r[8].af, 0xFFC2);   // the end of the file: FFh, no error yet
    EXPECT_EQ(r[9].F(), 0xC3);    // then the end is reported
    EXPECT_EQ(r[10].F(), 0xC3);   // no further header
    EXPECT_NE(output.find("TAPION\nTAPIN\nTAPIN\n"), std::string::npos);
}

TEST_F(TapeTraps, WritingAlignsHeadersAndSharesThePositionWithReading) {
    // TAPOON, 13 TAPOUTs, TAPOON on an empty tape: the second header at 24.
    std::vector<TrapCall> calls = {{Tapoon}};
    for (int i = 0; i < 13; i++) calls.push_back({Tapout, uint16_t((0x40 + i) << 8)});
    calls.push_back({Tapoon});
    calls.push_back({Tapoof, 0x0001});
    std::vector<TrapResult> r;
    std::vector<uint8_t> tape = Run({}, calls, r);
    std::vector<uint8_t> data;
    for (int i = 0; i < 13; i++) data.push_back(uint8_t(0x40 + i));
    EXPECT_EQ(tape, Join({CasHeader, data, {0, 0, 0}, CasHeader}));
    for (const TrapResult& result : r) EXPECT_FALSE(result.Carry());

    // Reading two bytes of a block and writing one: the byte lands behind them.
    std::vector<uint8_t> block = Join({CasHeader, {1, 2, 3, 4, 5}});
    tape = Run(block, {{Tapion}, {Tapin}, {Tapin}, {Tapout, 0x5A00}, {Tapin}}, r);
    EXPECT_EQ(tape, Join({CasHeader, {1, 2, 0x5A, 4, 5}}));
    EXPECT_EQ(r[4].A(), 4);
}

TEST_F(TapeTraps, WithoutHeaderOrTapeTheReadingEntriesFail) {
    std::vector<TrapResult> r;
    Run({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {{Tapion}}, r);
    EXPECT_TRUE(r[0].Carry()) << "no header anywhere";

    // A tape that cannot be opened leaves no tape.
    TrapRun run;
    run.arguments = {"-tape", dir.File("missing/tape.cas"), "-diska", dir.File("a.dsk"),
                     "-diskb", dir.File("b.dsk")};
    run.calls = {{Tapion}, {Tapin}, {Tapoon}, {Tapout}, {Tapiof, 1}, {Tapoof, 1}, {Stmotr, 1}};
    RunTrapCalls(run);
    ASSERT_TRUE(run.finished);
    for (int i = 0; i < 4; i++) EXPECT_TRUE(run.results[i].Carry()) << i;
    for (int i = 4; i < 7; i++) EXPECT_FALSE(run.results[i].Carry()) << i;
}

// TAPION looks at 4 KB of the tape per call and then gives the machine the
// rest of its line, coming back to the same trap: a long search is spread
// over many lines instead of holding the machine.
TEST(TapeSearch, TapionLooksAtAFewKilobytesPerCall) {
    struct Case {
        size_t headerAt;   // SIZE_MAX: no header
        size_t size;
        int calls;
        bool found;
    } cases[] = {
        {3 * 4096 + 8, 3 * 4096 + 40, 4, true},
        {16, 100, 1, true},
        {SIZE_MAX, 10000, 3, false},
        {SIZE_MAX, 3 * 4096, 4, false},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        std::vector<uint8_t> tape(c.size, 0x1F);
        if (c.headerAt != SIZE_MAX) std::copy(CasHeader.begin(), CasHeader.end(), tape.begin() + long(c.headerAt));
        const std::string name = dir.File("search.cas");
        WriteWholeFile(name, tape);
        auto m = std::make_unique<Machine>();
        m->options.verbose = 0;
        ASSERT_TRUE(OpenTapeImage(*m, name.c_str()));
        Z80Cpu cpu{};
        cpu.PC.w = Tapion + 2;   // behind the ED FE of the patch
        int calls = 0;
        long position = 0;
        while (cpu.PC.w == Tapion + 2 && calls < 100) {
            cpu.PC.w = Tapion + 2;
            m->cpu.CycleCounter = 50;
            BiosTrap(*m, cpu);
            calls++;
            const long now = std::ftell(m->storage.TapeStream);
            EXPECT_LE(now - position, 4096) << calls;
            position = now;
            if (cpu.PC.w == Tapion) {
                EXPECT_LE(m->cpu.CycleCounter, 0) << "the rest of the line goes to the machine";
                cpu.PC.w = Tapion + 2;   // the processor comes back to the trap
            } else {
                break;
            }
        }
        const std::string what = std::to_string(c.size) + " bytes";
        EXPECT_EQ(calls, c.calls) << what;
        EXPECT_EQ(cpu.AF.b.l & FlagC, c.found ? 0 : FlagC) << what;
        EXPECT_EQ(position, long(c.found ? c.headerAt + CasHeader.size() : c.size)) << what;
        CloseTapeImage(*m);
    }
}

// A tape that is not a regular file (an endless device, a FIFO nobody
// writes) is refused at the start, and the run goes on without a tape.
TEST(TapeSearch, TapesThatAreNotFilesAreRefused) {
    if (!TrapCallerAvailable()) GTEST_SKIP() << "no C-BIOS ROMs";
    ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.File("fifo.cas").c_str(), 0600), 0);
    for (const std::string& tape : {std::string("/dev/zero"), std::string("/dev/full"), dir.File("fifo.cas")}) {
        const ProgramResult r = RunCommand("timeout -s KILL 60 '" TAVO_BINARY_DIR "/tavo-headless' --frames 200 -tape " +
                                               tape + " '" TAVO_TEST_ROM_DIR "/cas_loader.rom'",
                                           dir.path.string());
        EXPECT_EQ(r.status, 0) << tape << "\n" << r.output;
        EXPECT_NE(r.output.find("Cannot open tape " + tape + ": not a regular file\n"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("Closing images...OK"), std::string::npos) << r.output;
    }
}

// Where the process has got to in the file: the position of its descriptor.
long long TapePosition(pid_t pid, const std::string& file) {
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fds, error)) {
        if (fs::read_symlink(entry.path(), error) != file) continue;
        std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + entry.path().filename().string());
        std::string key;
        long long position = 0;
        if (info >> key >> position && key == "pos:") return position;
    }
    return 0;
}

// A terabyte of tape without a single header (a sparse file): the machine
// keeps running its frames while TAPION searches, and a signal ends the run
// at once.
TEST(TapeSearch, AnEndlessSearchNeverHoldsTheMachine) {
    if (!TrapCallerAvailable()) GTEST_SKIP() << "no C-BIOS ROMs";
    ScratchDir dir;
    const std::string tape = dir.File("huge.cas");
    WriteWholeFile(tape, {});
    fs::resize_file(tape, uintmax_t(1) << 40);
    const std::string loader = TAVO_TEST_ROM_DIR "/cas_loader.rom";
    const ProgramResult r = RunCommand("timeout -s KILL 60 '" TAVO_BINARY_DIR "/tavo-headless' -verbose 5 --frames 180 "
                                       "-tape " + tape + " " + loader,
                                       dir.path.string());
    EXPECT_EQ(r.status, 0) << r.output;
    size_t searches = 0;
    for (size_t at = r.output.find("TAPION\n"); at != std::string::npos; at = r.output.find("TAPION\n", at + 1))
        searches++;
    EXPECT_EQ(searches, 1u) << "one search, still going when the frames ran out";

    Child child = StartChild(dir.path.string(), dir.path.string(), dir.File("log.txt"), [&] {
        execl(TAVO_BINARY_DIR "/tavo-headless", "tavo-headless", "--frames", "100000000", "-tape", tape.c_str(),
              loader.c_str(), static_cast<char*>(nullptr));
        return 127;
    });
    KillAtExit guard{child};
    ASSERT_TRUE(WaitForOutput(child, "any other key to start", 20000)) << OutputOf(child);
    for (int waited = 0; waited < 20000 && TapePosition(child.pid, tape) == 0; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(TapePosition(child.pid, tape), 0) << "the search has begun";
    kill(child.pid, SIGTERM);
    EXPECT_EQ(WaitForExit(child, 20000), 3) << OutputOf(child);
    EXPECT_NE(OutputOf(child).find("Closing images...OK"), std::string::npos);
}
