// The BIOS cassette entries, called by our Z80 program on the C-BIOS MSX2,
// on .CAS images: block headers at multiples of 8, one shared position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/machine/machine_fixture.h"
#include "tests/support/trap_caller.h"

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

class TapeTraps : public testing::Test {
protected:
    void SetUp() override {
        if (!TrapCallerAvailable()) GTEST_SKIP() << "no C-BIOS ROMs or test cartridge";
    }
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
    ScratchDir dir;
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
