// SPDX-License-Identifier: GPL-3.0-or-later
// While the processor waits in HALT the machine passes the slice ends at
// which nothing happens at once. The same programs run with every slice end
// taken one by one must see the same machine at every frame interrupt
// (instructions, cycles, R, the scan line and its phase, the sound's time)
// and leave the same registers, RAM, VRAM, VDP status and sound output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "machine/machine.h"
#include "tests/cpu/z80_test_machine.h"
#include "tests/support/machine_run.h"

namespace {

struct FrameState {
    uint64_t instructions, lineTicks, streamBlocks;
    int32_t cycleCounter;
    uint32_t r;
    int scanLine, linePhase;
    uint8_t status2;
    bool operator==(const FrameState&) const = default;
};

struct RunRecord {
    std::vector<FrameState> frames;
    Z80Cpu regs{};
    std::string ram, vram;
    std::vector<uint8_t> audio;
    std::vector<uint8_t> vdpStatus;
};

FrameState StateOf(const Machine& m) {
    return {m.cpu.InstructionCount,  m.sound.engine.lineTicks, m.sound.stream.blocks,
            m.cpu.CycleCounter,      m.cpu.regs.RCounter,      m.vdp.ScanLine,
            m.vdp.LinePhase,         m.vdp.VdpStatus[2]};
}

RunRecord RunProgram(const std::vector<std::string>& arguments, int frames, bool oneByOne) {
    RunRecord record;
    MachineRun run;
    run.arguments = arguments;
    run.keepAudio = true;
    run.frames = frames;
    run.sliceEndsOneByOne = oneByOne;
    run.atFrame = [&](Machine& m, int) { record.frames.push_back(StateOf(m)); };
    run.atEnd = [&](Machine& m) {
        record.regs = m.cpu.regs;
        for (int i = 0; i <= m.memory.RamMask; ++i)
            record.ram.append(reinterpret_cast<const char*>(m.memory.RamBlocks[i]), RamBlockSize);
        record.vram.assign(reinterpret_cast<const char*>(m.vdp.Vram), m.vdp.VramSize);
        record.vdpStatus.assign(std::begin(m.vdp.VdpStatus), std::end(m.vdp.VdpStatus));
    };
    std::srand(27);   // R starts at a random value
    RunMachine(run);
    EXPECT_EQ(run.status, 0) << run.output;
    record.audio = std::move(run.audio);
    return record;
}

}  // namespace

TEST(QuietSlices, PassedAtOnceDuringHaltAsOneByOne) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "no C-BIOS ROMs in the build";
    const std::string roms = TAVO_TEST_ROM_DIR;
    struct Case {
        std::vector<std::string> arguments;
        int frames;
    };
    const Case cases[] = {
        // A game that waits in HALT for each frame, with its music.
        {{"-msx1", TAVO_TEST_DATA "/msx/msxlib-examples/games/minigames/run23/run23.rom"}, 200},
        // Music played from the frame interrupt, on the chips and on the
        // Sound Blaster model.
        {{"-msx1", TAVO_TEST_DATA "/msx/msxlib-examples/games/examples/pt3music/pt3music.rom"}, 200},
        {{"-msx1", "-sound", "3", TAVO_TEST_DATA "/msx/msxlib-examples/games/examples/pt3music/pt3music.rom"}, 200},
        // Line interrupts splitting the picture, HALT between them.
        {{"-msx2", roms + "/split_probe.rom"}, 120},
        // The start screen.
        {{"-msx2+"}, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const RunRecord passed = RunProgram(c.arguments, c.frames, false);
        const RunRecord oneByOne = RunProgram(c.arguments, c.frames, true);
        ASSERT_EQ(passed.frames.size(), size_t(c.frames));
        ASSERT_EQ(oneByOne.frames.size(), passed.frames.size());
        for (size_t i = 0; i < passed.frames.size(); ++i) ASSERT_TRUE(passed.frames[i] == oneByOne.frames[i]) << i;
        ExpectSameRegisters(passed.regs, oneByOne.regs);
        EXPECT_TRUE(passed.ram == oneByOne.ram);
        EXPECT_TRUE(passed.vram == oneByOne.vram);
        EXPECT_EQ(passed.vdpStatus, oneByOne.vdpStatus);
        EXPECT_GT(passed.audio.size(), size_t(c.frames) * 400);
        EXPECT_TRUE(passed.audio == oneByOne.audio);
    }
}
