// SPDX-License-Identifier: GPL-3.0-or-later
// Saved states of a busy machine: our probe cartridge keeps the VDP (a CPU
// transfer under way, line interrupts), the PSG envelope, the SCC, the
// FM-PAC, the MegaROM mapper and the disk busy at every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <random>

#include "machine/machine.h"
#include "sound/psg_chip.h"
#include "sound/scc_chip.h"
#include "sound/ym2413.h"
#include "state/machine_state.h"
#include "state/state_file.h"
#include "state/state_service.h"
#include "tests/support/machine_run.h"
#include "tests/support/run_program.h"

namespace {

constexpr int SaveFrame = 240;   // C-BIOS has started the cartridge by then
constexpr int FramesAfter = 60;
constexpr int WavHeader = 44;
constexpr double WavRate = 22222;
constexpr time_t ClockStart = 1700000000;

std::string ProbeRom(int mapper) {
    return std::string(TAVO_TEST_ROM_DIR) + "/state_probe" + std::to_string(mapper) + ".rom";
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A 720 KB disk and a tape (a header, then 2000 bytes) of noise, so that
// every sector and byte read changes the probe's sum.
std::string MakeMedia(const std::string& dir) {
    std::mt19937 noise(26);
    std::string disk(737280, 0), tape = "\x1F\xA6\xDE\xBA\xCC\x13\x7D\x74" + std::string(2000, 0);
    for (char& c : disk) c = char(noise());
    for (size_t i = 8; i < tape.size(); i++) tape[i] = char(noise());
    WriteFile(dir + "/disk.dsk", disk);
    WriteFile(dir + "/tape.cas", tape);
    return "-diska " + dir + "/disk.dsk -tape " + dir + "/tape.cas";
}

struct Probe {
    const char* model;
    int mapper;
    const char* romType;   // Konami with SCC, ASCII 8 KB, ASCII 16 KB
    const char* sound;     // the Sound Blaster's synthesis, or the chips synthesised
    const char* fmpac;     // the FM-PAC: none, or its YM2413 (on the PC cards, their OPL)
    // Whether the sound continues byte for byte: not through the OPL library,
    // whose inner state a state cannot carry.
    bool exactSound;
};

const Probe Probes[] = {
    {"-msx1", 1, "2", "3", "0", true},  {"-msx1", 2, "4", "3", "0", true},  {"-msx1", 3, "5", "3", "0", true},
    {"-msx2", 1, "2", "3", "0", true},  {"-msx2", 2, "4", "3", "0", true},  {"-msx2", 3, "5", "3", "0", true},
    {"-msx2+", 1, "2", "3", "0", true}, {"-msx2+", 2, "4", "3", "0", true}, {"-msx2+", 3, "5", "3", "0", true},
    {"-msx1", 1, "2", "6", "4", true},  {"-msx2", 1, "2", "6", "4", true},  {"-msx2+", 1, "2", "6", "4", true},
    {"-msx2", 2, "4", "6", "0", true},  {"-msx2+", 3, "5", "6", "0", true}, {"-msx2+", 1, "2", "3", "4", false},
};

std::vector<std::string> ProbeOptions(const Probe& p) {
    return {p.model, "-sound", p.sound, "-fmpac", p.fmpac, "-rom", p.romType};
}

std::string ProbeArguments(const Probe& p, const std::string& media) {
    std::string arguments;
    for (const std::string& option : ProbeOptions(p)) arguments += option + " ";
    return arguments + media + " " + ProbeRom(p.mapper);
}

// What the chips synthesised play next, from copies of them: a field that
// only their sound shows (a phase, a feedback, the noise) differs here.
constexpr int ChipSamplesAhead = 30000;

std::vector<float> ChipsAhead(const Machine& m) {
    std::vector<float> out(3 * ChipSamplesAhead);
    PsgChip psg = m.sound.psg;
    SccChip scc = m.sound.scc;
    Ym2413 ym2413 = m.sound.ym2413;
    PsgGenerate(psg, out.data(), ChipSamplesAhead);
    SccGenerate(scc, out.data() + ChipSamplesAhead, ChipSamplesAhead);
    std::vector<int32_t> fm(ChipSamplesAhead);
    Ym2413Render(ym2413, fm.data(), ChipSamplesAhead, 1);
    std::copy(fm.begin(), fm.end(), out.begin() + 2 * ChipSamplesAhead);
    return out;
}

// Where two payloads first differ: the section's tag and the offset in it.
std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    for (size_t at = 0; at + 10 <= a.size();) {
        uint32_t length;
        std::memcpy(&length, &a[at + 6], 4);
        const size_t end = at + 10 + length;
        for (size_t i = at; i < end && i < a.size(); i++)
            if (i >= b.size() || a[i] != b[i])
                return std::string(reinterpret_cast<const char*>(&a[at]), 4) + " at " + std::to_string(i - at - 10);
        at = end;
    }
    return a.size() == b.size() ? "nowhere" : "in the length";
}

}  // namespace

TEST(SavedState, ContinuesByteForByteInANewProcess) {
    const std::string dir = MakeScratchDirectory("state");
    const std::string media = MakeMedia(dir);
    for (const Probe& p : Probes) {
        SCOPED_TRACE(ProbeArguments(p, media));
        ProgramResult a = RunHeadless("-verbose 0 --frames " + std::to_string(SaveFrame + FramesAfter) +
                                          " --save-state " + std::to_string(SaveFrame) +
                                          ":s.state --wav a.wav --screenshot a.bmp " + ProbeArguments(p, media),
                                      dir);
        ASSERT_EQ(a.status, 0) << a.output;
        EXPECT_NE(a.output.find("State saved to s.state"), std::string::npos) << a.output;
        ProgramResult b = RunHeadless("-verbose 0 --load-state s.state --frames " + std::to_string(FramesAfter) +
                                          " --wav b.wav --screenshot b.bmp",
                                      dir);
        ASSERT_EQ(b.status, 0) << b.output;

        EXPECT_EQ(ReadFile(dir + "/a.bmp"), ReadFile(dir + "/b.bmp"));
        const std::string before = ReadFile(dir + "/a.wav").substr(WavHeader);
        const std::string after = ReadFile(dir + "/b.wav").substr(WavHeader);
        // The loaded run plays what the first one played after its save, and
        // something is playing.
        EXPECT_GT(after.size(), size_t(2 * 0.9 * WavRate * FramesAfter / 50));
        ASSERT_LE(after.size(), before.size());
        if (p.exactSound) {
            EXPECT_TRUE(before.compare(before.size() - after.size(), after.size(), after) == 0);
        }
        EXPECT_NE(after.find_first_not_of(after[0]), std::string::npos);
    }
    std::filesystem::remove_all(dir);
}

// Saving, loading into another running machine and saving again gives the
// same bytes; and that machine, which had run on to another place of the
// program before it loaded, then runs on exactly as the first one did. A
// field the state leaves out keeps the value of the other place and shows up
// in a later section (the RAM, the VRAM, the chips' registers) or in what
// the chips synthesised play next.
TEST(SavedState, LoadedMachineSavesTheSameBytesAndContinuesAlike) {
    constexpr int OtherPlace = SaveFrame + 137;   // where the second machine loads
    const std::string dir = MakeScratchDirectory("state");
    MakeMedia(dir);
    const std::string at = dir + "/at.state", later = dir + "/later.state", laterAgain = dir + "/again.state";
    for (const Probe& p : {Probes[0], Probes[4], Probes[8], Probes[9], Probes[10], Probes[11], Probes[14]}) {
        SCOPED_TRACE(ProbeArguments(p, ""));
        // Saved and loaded as the hot keys do, at the end of the slice of
        // the frame event.
        std::vector<float> ahead, aheadAgain, directAhead, directAheadAgain;
        std::vector<uint8_t> direct;
        MachineRun first;
        first.arguments = ProbeOptions(p);
        first.arguments.insert(first.arguments.end(),
                               {"-diska", dir + "/disk.dsk", "-tape", dir + "/tape.cas", ProbeRom(p.mapper)});
        first.frames = SaveFrame + FramesAfter;
        first.clockStart = ClockStart;   // the probe reads the clock chip's seconds
        first.atFrame = [&](Machine& m, int frame) {
            if (frame == SaveFrame) {
                RequestStateSave(m, at);
                direct = SaveMachineState(m);
                directAhead = ChipsAhead(m);
            }
            if (frame == SaveFrame + FramesAfter - 1) RequestStateSave(m, later);
        };
        first.atEnd = [&](Machine& m) { ahead = ChipsAhead(m); };
        RunMachine(first);
        std::vector<uint8_t> saved, laterSaved, laterLoaded, again;
        std::string error;
        ASSERT_TRUE(ReadStateFile(at, saved, error)) << error;

        MachineRun second;
        second.arguments = first.arguments;
        second.clockStart = ClockStart + 3600;   // replaced by the state's
        second.frames = OtherPlace + FramesAfter;
        second.atFrame = [&](Machine& m, int frame) {
            if (frame == OtherPlace) {
                // The chips' sound right after a load.
                ASSERT_TRUE(LoadMachineState(m, direct.data(), direct.size(), error)) << error;
                directAheadAgain = ChipsAhead(m);
                ASSERT_TRUE(LoadMachineState(m, saved.data(), saved.size(), error)) << error;
                again = SaveMachineState(m);
                RequestStateLoad(m, at);
            }
            if (frame == OtherPlace + FramesAfter - 1) RequestStateSave(m, laterAgain);
        };
        second.atEnd = [&](Machine& m) { aheadAgain = ChipsAhead(m); };
        RunMachine(second);
        EXPECT_TRUE(again == saved) << FirstDifference(saved, again);
        ASSERT_TRUE(ReadStateFile(later, laterSaved, error)) << error;
        ASSERT_TRUE(ReadStateFile(laterAgain, laterLoaded, error)) << error;
        EXPECT_TRUE(laterLoaded == laterSaved) << FirstDifference(laterSaved, laterLoaded);
        EXPECT_FALSE(laterSaved == saved);
        EXPECT_TRUE(directAheadAgain == directAhead);
        EXPECT_TRUE(aheadAgain == ahead);
        // The chips synthesised all sound (the FM-PAC's YM2413 in rhythm mode).
        for (int chip = 0; chip < 3 && std::string(p.sound) == "6"; chip++) {
            EXPECT_TRUE(std::any_of(ahead.begin() + chip * ChipSamplesAhead, ahead.begin() + (chip + 1) * ChipSamplesAhead,
                                    [](float v) { return v != 0; }))
                << "chip " << chip << " is silent";
        }
    }
    std::filesystem::remove_all(dir);
}

// The SCC's lane of the chips synthesised joins at the program's first SCC
// write: a state from before takes it away, a later one brings it back, each
// lane with an open resampler.
TEST(SavedState, LoadTakesAwayOrBringsBackTheSccLane) {
    const std::string dir = MakeScratchDirectory("state");
    MakeMedia(dir);
    MachineRun run;
    run.arguments = {"-msx2", "-sound", "6", "-rom", "2", "-diska", dir + "/disk.dsk", ProbeRom(1)};
    run.frames = SaveFrame;
    std::vector<uint8_t> early, late;
    std::string error;
    auto lanesOpen = [](const Machine& m) {
        const ChipEngine& e = m.sound.engine;
        return std::all_of(e.lanes, e.lanes + e.laneCount, [](const ChipLane& l) { return l.resampler.open; });
    };
    run.atFrame = [&](Machine& m, int frame) {
        if (frame == 5) early = SaveMachineState(m);
        if (frame != SaveFrame - 1) return;
        const int lanes = m.sound.engine.laneCount;
        ASSERT_GE(m.sound.chips.sccLane, 0);
        late = SaveMachineState(m);
        ASSERT_TRUE(LoadMachineState(m, early.data(), early.size(), error)) << error;
        EXPECT_EQ(m.sound.chips.sccLane, -1);
        EXPECT_EQ(m.sound.engine.laneCount, lanes - 1);
        EXPECT_TRUE(lanesOpen(m));
        EXPECT_TRUE(SaveMachineState(m) == early);
        ASSERT_TRUE(LoadMachineState(m, late.data(), late.size(), error)) << error;
        EXPECT_EQ(m.sound.chips.sccLane, lanes - 1);
        EXPECT_EQ(m.sound.engine.laneCount, lanes);
        EXPECT_TRUE(lanesOpen(m));
        EXPECT_TRUE(SaveMachineState(m) == late);
    };
    RunMachine(run);
    EXPECT_EQ(run.framesRun, SaveFrame);
    std::filesystem::remove_all(dir);
}
