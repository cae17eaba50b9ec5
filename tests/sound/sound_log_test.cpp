// SPDX-License-Identifier: GPL-3.0-or-later
// The sound log: header, records, delay records, what is left out, a file
// that cannot be created, and the log of a whole run of our log cartridge.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "sound/sound.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

struct LoggingMachine {
    std::unique_ptr<Machine> owner = std::make_unique<Machine>();
    Machine& m = *owner;
    std::string dir = MakeScratchDirectory("log");
    std::string path = dir + "/sound.log";

    explicit LoggingMachine(int ifreq = 50) {
        m.options.verbose = 0;
        m.options.ifreq = ifreq;
        m.options.logsnd = path.c_str();
        OpenSoundLog(m);
    }
    ~LoggingMachine() { fs::remove_all(dir); }
    // The log so far: written beside the named file until the run ends.
    Bytes Written() {
        std::fflush(m.sound.SoundLog.file);
        return ReadAll(m.sound.SoundLog.partial);
    }
    // The records written so far, after the header.
    Bytes Records() {
        Bytes all = Written();
        return Bytes(all.begin() + 16, all.end());
    }
};

TEST(SoundLog, HeaderNamesTheFrameRate) {
    for (int ifreq : {50, 60}) {
        LoggingMachine t(ifreq);
        Bytes header = t.Written();
        Bytes expected = {'P', 'S', 'G', 0x1A, 0x10, uint8_t(ifreq), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(header, expected);
        CloseSoundLog(t.m);
    }
}

TEST(SoundLog, FramesBeforeAWriteBecomeDelayRecords) {
    const std::pair<int, Bytes> cases[] = {
        {0, {}},
        {1, {0xFF}},
        {2, {0xFE, 0x02}},
        {255, {0xFE, 0xFF}},
        {256, {0xFE, 0x00}},
        {257, {0xFE, 0x00, 0xFF}},
        {513, {0xFE, 0x00, 0xFE, 0x00, 0xFF}},
        {600, {0xFE, 0x00, 0xFE, 0x00, 0xFE, 0x58}},
    };
    for (const auto& [frames, delay] : cases) {
        LoggingMachine t;
        t.m.vdp.VBlankCount = frames;
        SoundPsgEntry(t.m, 7, 0xB8);
        Bytes expected = delay;
        expected.insert(expected.end(), {7, 0xB8});
        EXPECT_EQ(t.Records(), expected) << frames;
        EXPECT_EQ(t.m.vdp.VBlankCount, 0);
        CloseSoundLog(t.m);
    }
}

TEST(SoundLog, CodesAndWhatIsLeftOut) {
    LoggingMachine t;
    t.m.vdp.VBlankCount = 3;
    SoundPsgEntry(t.m, 14, 0x00);   // the joystick ports: not logged, no delay written
    SoundPsgEntry(t.m, 15, 0x8F);
    SoundSccEntry(t.m, 0x90, 0x01);
    SoundFmEntry(t.m, 0x40, 0x01);
    EXPECT_TRUE(t.Records().empty());
    EXPECT_EQ(t.m.vdp.VBlankCount, 3);
    SoundSccEntry(t.m, 0x8F, 0x1F);
    SoundFmEntry(t.m, 0x30, 0x12);   // same frame: no delay between
    SoundSccEntry(t.m, 0x00, 0x80);
    SoundPsgEntry(t.m, 13, 0x0E);
    EXPECT_EQ(t.Records(), (Bytes{0xFE, 3, 0x9F, 0x1F, 0xD0, 0x12, 0x10, 0x80, 0x0D, 0x0E}));
    CloseSoundLog(t.m);
}

TEST(SoundLog, AFileThatCannotBeCreatedIsReportedAndSkipped) {
    auto m = std::make_unique<Machine>();
    m->options.verbose = 1;
    m->options.logsnd = "/nonexistent-directory/sound.log";
    testing::internal::CaptureStdout();
    OpenSoundLog(*m);
    SoundPsgEntry(*m, 0, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Logging soundtrack to /nonexistent-directory/sound.log...FAILED (No such file or directory)\n");
    EXPECT_EQ(m->sound.SoundLog.file, nullptr);
}

// A log named after an existing file replaces it only when the run ends, so
// that a crash leaves the old log whole.
TEST(SoundLog, TheNamedFileIsReplacedWhenTheRunEnds) {
    const std::string dir = MakeScratchDirectory("log");
    const std::string path = dir + "/old.log";
    const Bytes old = {'o', 'l', 'd'};
    std::ofstream(path, std::ios::binary).write("old", 3);
    {
        auto m = std::make_unique<Machine>();
        m->options.verbose = 0;
        m->options.logsnd = path.c_str();
        OpenSoundLog(*m);
        SoundPsgEntry(*m, 8, 0x0F);
        EXPECT_EQ(ReadAll(path), old);
        CloseSoundLog(*m);
    }
    const Bytes log = ReadAll(path);
    ASSERT_EQ(log.size(), 18u);
    EXPECT_EQ(Bytes(log.end() - 2, log.end()), (Bytes{8, 0x0F}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

// The log cartridge's script at 60 Hz: after the boot's writes, the records
// of its own writes and waits, byte for byte.
TEST(SoundLog, WholeRunOfTheLogCartridge) {
    if (!fs::exists(fs::path(TAVO_BINARY_DIR) / "msx2.rom")) GTEST_SKIP() << "no C-BIOS ROMs";
    const std::string dir = MakeScratchDirectory("logrun");
    const ProgramResult r = RunHeadless("-ifreq 60 -logsnd run.log --frames 1400 '" +
                                            std::string(TAVO_TEST_ROM_DIR) + "/sound_log.rom'",
                                        dir);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Logging soundtrack to run.log...OK\n"), std::string::npos);
    const Bytes log = ReadAll(dir + "/run.log");
    fs::remove_all(dir);
    ASSERT_GT(log.size(), 16u);
    EXPECT_EQ(Bytes(log.begin(), log.begin() + 16),
              (Bytes{'P', 'S', 'G', 0x1A, 0x10, 0x3C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const Bytes script = {0x00, 0x5A, 0x01, 0x01,                         // one frame: no delay
                          0xFF, 0x08, 0x0F,                               // 1 frame; 14, 15 left out
                          0xFE, 0x00, 0x9F, 0x1F,                         // 256 frames, SCC 8Fh
                          0xFE, 0x00, 0xFF, 0x10, 0x80,                   // 257 frames, SCC 00h
                          0xFE, 0x00, 0xFE, 0x00, 0xFE, 0x58, 0xD0, 0x12, // 600 frames, FM 30h
                          0xFE, 0x05, 0x0D, 0x0E,                         // FM 40h, SCC 90h left out
                          0xDF, 0x01};
    ASSERT_GT(log.size(), 16 + script.size());
    EXPECT_EQ(Bytes(log.end() - long(script.size()), log.end()), script);
}

}  // namespace
