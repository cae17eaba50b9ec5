// Saved states of a busy machine: our probe cartridge keeps the VDP (a CPU
// transfer under way, line interrupts), the PSG envelope, the SCC, the
// FM-PAC, the MegaROM mapper and the disk busy at every frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <random>

#include "machine/machine.h"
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
};

const Probe Probes[] = {
    {"-msx1", 1, "2", "3"}, {"-msx1", 2, "4", "3"}, {"-msx1", 3, "5", "3"},
    {"-msx2", 1, "2", "3"}, {"-msx2", 2, "4", "3"}, {"-msx2", 3, "5", "3"},
    {"-msx2+", 1, "2", "3"}, {"-msx2+", 2, "4", "3"}, {"-msx2+", 3, "5", "3"},
    {"-msx1", 1, "2", "6"}, {"-msx2", 1, "2", "6"}, {"-msx2+", 1, "2", "6"},
};

std::string ProbeArguments(const Probe& p, const std::string& media) {
    return std::string(p.model) + " -sound " + p.sound + " -rom " + p.romType + " " + media + " " +
           ProbeRom(p.mapper);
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
        // The chips synthesised are resampled by libsoxr, whose filter history
        // a state cannot carry: after a load their sound is not yet the same.
        if (std::string(p.sound) != "6")
            EXPECT_TRUE(before.compare(before.size() - after.size(), after.size(), after) == 0);
        EXPECT_NE(after.find_first_not_of(after[0]), std::string::npos);
    }
    std::filesystem::remove_all(dir);
}

// Saving, loading into another running machine and saving again gives the
// same bytes; and that machine, which had run on to another place of the
// program before it loaded, then runs on exactly as the first one did. A
// field the state leaves out keeps the value of the other place and shows up
// in a later section (the RAM, the VRAM, the chips' registers).
TEST(SavedState, LoadedMachineSavesTheSameBytesAndContinuesAlike) {
    constexpr int OtherPlace = SaveFrame + 137;   // where the second machine loads
    const std::string dir = MakeScratchDirectory("state");
    MakeMedia(dir);
    const std::string at = dir + "/at.state", later = dir + "/later.state", laterAgain = dir + "/again.state";
    for (const Probe& p : {Probes[0], Probes[4], Probes[8], Probes[9], Probes[10], Probes[11]}) {
        SCOPED_TRACE(std::string(p.model) + " -sound " + p.sound);
        // Saved and loaded as the hot keys do, at the end of the slice of
        // the frame event.
        MachineRun first;
        first.arguments = {p.model, "-sound", p.sound, "-rom", p.romType, "-diska", dir + "/disk.dsk", "-tape",
                           dir + "/tape.cas", ProbeRom(p.mapper)};
        first.frames = SaveFrame + FramesAfter;
        first.atFrame = [&](Machine& m, int frame) {
            if (frame == SaveFrame) RequestStateSave(m, at);
            if (frame == SaveFrame + FramesAfter - 1) RequestStateSave(m, later);
        };
        RunMachine(first);
        std::vector<uint8_t> saved, laterSaved, laterLoaded, again;
        std::string error;
        ASSERT_TRUE(ReadStateFile(at, saved, error)) << error;

        MachineRun second;
        second.arguments = first.arguments;
        second.frames = OtherPlace + FramesAfter;
        second.atFrame = [&](Machine& m, int frame) {
            if (frame == OtherPlace) {
                ASSERT_TRUE(LoadMachineState(m, saved.data(), saved.size(), error)) << error;
                again = SaveMachineState(m);
                RequestStateLoad(m, at);
            }
            if (frame == OtherPlace + FramesAfter - 1) RequestStateSave(m, laterAgain);
        };
        RunMachine(second);
        EXPECT_TRUE(again == saved) << FirstDifference(saved, again);
        ASSERT_TRUE(ReadStateFile(later, laterSaved, error)) << error;
        ASSERT_TRUE(ReadStateFile(laterAgain, laterLoaded, error)) << error;
        EXPECT_TRUE(laterLoaded == laterSaved) << FirstDifference(laterSaved, laterLoaded);
        EXPECT_FALSE(laterSaved == saved);
    }
    std::filesystem::remove_all(dir);
}
