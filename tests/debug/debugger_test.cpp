// SPDX-License-Identifier: GPL-3.0-or-later
// The debugger on whole machines: the checked run loop runs a program exactly
// as the fast one does, steps go where they should, watchpoints see the
// processor's and the VDP commands' writes, and the profile accounts for
// every cycle of every frame.
#include "debug/debugger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "debug/debug_session.h"
#include "debug/machine_context.h"
#include "debug/time_travel.h"
#include "app/replay_media.h"
#include "state/replay.h"
#include "tests/support/run_program.h"
#include "host/host.h"
#include "machine/machine.h"
#include "tests/support/machine_run.h"

using debugger::Motion;
using debugger::StopReason;

namespace {

const std::string BcdScore = TAVO_TEST_ROM_DIR "/bcd_score.rom";
const std::string BitmapDemo = TAVO_TEST_DATA "/msx/hra1129-msx-demos/bitmap_char/bmp_sprite.rom";

constexpr uint16_t State = 0xC002;   // bcd_score: 1 while it waits for SPACE

// bcd_score's SPACE, pressed from the frame it waits for it.
void PressSpaceWhenAsked(Machine& m, int) {
    if (debugger::MachineContext(m).Peek(State) == 1) KeyboardEvent(m, 0x39);
}

uint16_t Symbol(const DebugSession& s, const char* name) {
    const debugger::Symbol* symbol = s.symbols.Find(name);
    EXPECT_NE(symbol, nullptr) << name;
    return symbol ? symbol->address : 0;
}

std::unique_ptr<DebugSession> SessionWithSymbols() {
    auto s = std::make_unique<DebugSession>();
    std::string error, notice;
    EXPECT_TRUE(LoadSymbols(*s, TAVO_TEST_ROM_DIR "/bcd_score.sym", error, notice)) << error;
    EXPECT_EQ(notice, "");
    return s;
}

// What a run leaves behind that the processor loop could change.
struct Outcome {
    Z80Cpu regs;
    uint64_t instructions = 0;
    int32_t cycleCounter = 0;
    std::vector<uint8_t> memory, vram, audio;
    std::string output;
};

Outcome RunToEnd(MachineRun run, DebugSession* debug) {
    std::srand(1);   // R starts at a random value
    run.clockStart = 1000000000;
    run.keepAudio = true;
    run.debug = debug;
    Outcome o;
    run.atEnd = [&](Machine& m) {
        o.regs = m.cpu.regs;
        o.instructions = m.cpu.InstructionCount;
        o.cycleCounter = m.cpu.CycleCounter;
        const debugger::MachineContext context(m);
        for (uint32_t a = 0; a < 0x10000; ++a) o.memory.push_back(context.Peek(uint16_t(a)));
        o.vram.assign(m.vdp.Vram, m.vdp.Vram + m.vdp.VramSize);
    };
    RunMachine(run);
    o.audio = run.audio;
    o.output = run.output;
    return o;
}

void ExpectSameRun(const Outcome& a, const Outcome& b) {
    EXPECT_EQ(a.regs.PC.w, b.regs.PC.w);
    EXPECT_EQ(a.regs.SP.w, b.regs.SP.w);
    EXPECT_EQ(a.regs.AF.w, b.regs.AF.w);
    EXPECT_EQ(a.regs.HL.w, b.regs.HL.w);
    EXPECT_EQ(a.regs.RCounter, b.regs.RCounter);
    EXPECT_EQ(a.instructions, b.instructions);
    EXPECT_EQ(a.cycleCounter, b.cycleCounter);
    EXPECT_TRUE(a.memory == b.memory);
    EXPECT_TRUE(a.vram == b.vram);
    EXPECT_EQ(a.audio.size(), b.audio.size());
    EXPECT_TRUE(a.audio == b.audio);
}

}  // namespace

// A breakpoint whose condition never holds, a watchpoint and a profile put
// the machine on the checked run loop: the run must be the fast loop's to the
// cycle, the sample and the byte, through interrupts, HALT, key presses, VDP
// commands and sound.
TEST(CheckedRun, RunsExactlyAsTheFastLoop) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "C-BIOS ROMs not built";
    struct Case {
        std::vector<std::string> arguments;
        int frames;
    };
    const Case cases[] = {{{"-verbose", "0", BcdScore}, 400}, {{"-verbose", "0", BitmapDemo}, 200}};
    for (const Case& c : cases) {
        MachineRun run;
        run.arguments = c.arguments;
        run.frames = c.frames;
        run.atFrame = PressSpaceWhenAsked;
        const Outcome fast = RunToEnd(run, nullptr);
        DebugSession session;
        std::string error;
        session.breakpoints.emplace_back();
        ASSERT_TRUE(debugger::ParseBreakpoint("0038h if A == 1234", session.symbols, session.breakpoints.back(), error));
        session.watchpoints.emplace_back();
        ASSERT_TRUE(debugger::ParseWatchpoint("write:0F000h..0F001h", session.symbols, session.watchpoints.back(), error));
        session.profile = std::make_unique<debugger::Profile>(session.symbols);
        std::vector<std::string> lines;
        session.print = [&](const std::string& line) { lines.push_back(line); };
        const Outcome checked = RunToEnd(run, &session);
        SCOPED_TRACE(c.arguments.back());
        ExpectSameRun(fast, checked);
        EXPECT_GT(checked.instructions, 100000u);
        EXPECT_GT(session.profile->Total(), 0);
    }
}

// bcd_score's score byte plus 15 in BCD, as ADD A,15h and DAA make it.
uint8_t PlusFifteen(uint8_t bcd) {
    const int value = ((bcd >> 4) * 10 + (bcd & 0x0F) + 15) % 100;
    return uint8_t((value / 10) << 4 | value % 10);
}

// On bcd_score (play: HALT, CALL add_points, JR play; add_points: LD A,(score)
// in 3 bytes, ADD A,15h in 2, DAA in 1): a breakpoint that stops, then each
// kind of step from there.
TEST(Debugger, StepsIntoOverAndOutRunsToAndCounts) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "C-BIOS ROMs not built";
    auto session = SessionWithSymbols();
    DebugSession& s = *session;
    const uint16_t addPoints = Symbol(s, "add_points"), play = Symbol(s, "play");
    std::string error;
    s.breakpoints.emplace_back();
    ASSERT_TRUE(debugger::ParseBreakpoint("add_points", s.symbols, s.breakpoints.back(), error));
    debugger::SetStopsAtHits(s, true);
    std::vector<std::string> lines;
    s.print = [&](const std::string& line) { lines.push_back(line); };
    struct Stop {
        StopReason reason;
        uint16_t pc, sp;
        uint64_t frame;
        uint8_t score;
    };
    std::vector<Stop> stops;
    // What each stop is followed by, in turn. The breakpoint goes after the
    // first step (stepping over a CALL stops at a breakpoint inside it).
    const std::vector<std::pair<Motion, uint64_t>> motions = {
        {Motion::StepInto, 0}, {Motion::StepOut, 0},  {Motion::StepInto, 0},
        {Motion::StepOver, 0}, {Motion::StepOver, 0}, {Motion::StepOver, 0},
        {Motion::RunTo, addPoints}, {Motion::Instructions, 3}, {Motion::Frames, 2},
    };
    MachineRun run;
    run.arguments = {"-verbose", "0", BcdScore};
    run.frames = 2000;
    run.debug = &s;
    run.atFrame = PressSpaceWhenAsked;
    run.atDebugStop = [&](Machine& m) {
        stops.push_back({debugger::LastStop(s), m.cpu.regs.PC.w, m.cpu.regs.SP.w, debugger::CurrentFrame(m),
                         debugger::MachineContext(m).Peek(0xC000)});
        if (stops.size() > motions.size()) return false;
        const auto& [motion, argument] = motions[stops.size() - 1];
        if (stops.size() == 2) s.breakpoints.clear();
        debugger::SetMotion(m, motion, argument);
        return true;
    };
    RunMachine(run);
    ASSERT_EQ(stops.size(), motions.size() + 1);
    const uint16_t afterCall = uint16_t(play + 4);
    const std::vector<uint16_t> pcs = {
        addPoints,                // the breakpoint, in the first frame of play
        uint16_t(addPoints + 3),  // into: one instruction
        afterCall,                // out: back in play after the RET
        play,                     // into: JR play
        uint16_t(play + 1),       // over: HALT, the frame interrupt and its handler
        afterCall,                // over: the whole CALL
        play,                     // over: JR is one instruction
        addPoints,                // run to
        uint16_t(addPoints + 6),  // three instructions
    };
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
        EXPECT_EQ(stops[i].pc, pcs[i]) << "stop " << i;
        EXPECT_EQ(stops[i].reason, i == 0 ? StopReason::Breakpoint : StopReason::Step) << "stop " << i;
    }
    EXPECT_EQ(stops[0].sp, 0xEFFE);   // the CALL's return address on the stack
    EXPECT_EQ(stops[2].sp, 0xF000);
    EXPECT_EQ(stops[5].score, PlusFifteen(stops[4].score));
    EXPECT_EQ(stops[9].reason, StopReason::Step);
    EXPECT_EQ(stops[9].frame, stops[8].frame + 2);
    // The breakpoint printed its line once: the step that resumed on it did
    // not stop there again.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("break add_points frame ", 0), 0u) << lines[0];
}

// A watch on the whole VRAM sees every byte written, through port 98h and
// by the VDP commands (the demo draws with HMMC, HMMM, YMMM and LMMM): its
// lines, replayed onto a VRAM that starts as the machine's does, rebuild
// the machine's VRAM at the end.
TEST(Debugger, VramWatchSeesThePortAndTheCommands) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "C-BIOS ROMs not built";
    DebugSession s;
    std::string error;
    s.watchpoints.emplace_back();
    ASSERT_TRUE(debugger::ParseWatchpoint("vram:0..1FFFFh", s.symbols, s.watchpoints.back(), error));
    std::vector<uint8_t> shadow(0x20000);
    size_t hits = 0;
    s.print = [&](const std::string& line) {
        unsigned address = 0, value = 0;
        const size_t at = line.find(" at=");
        ASSERT_NE(at, std::string::npos) << line;
        ASSERT_EQ(std::sscanf(line.c_str() + at, " at=%x value=%x", &address, &value), 2) << line;
        shadow.at(address) = uint8_t(value);
        ++hits;
    };
    MachineRun run;
    run.arguments = {"-verbose", "0", BitmapDemo};
    run.frames = 150;
    run.debug = &s;
    std::vector<uint8_t> vram;
    run.atEnd = [&](Machine& m) { vram.assign(m.vdp.Vram, m.vdp.Vram + 0x20000); };
    RunMachine(run);
    EXPECT_GT(hits, 0x8000u);
    ASSERT_EQ(vram.size(), shadow.size());
    size_t differences = 0;
    for (size_t i = 0; i < vram.size(); ++i) differences += vram[i] != shadow[i];
    EXPECT_EQ(differences, 0u);
}

// Every cycle of a frame goes to some range: once the game runs steadily
// (its frame events a frame apart) the profile's total grows from one frame
// to the next by the frame's cycles (313 lines of three slices), give or
// take the part of the last instruction that runs over into the next slice
// (the processor's cycle counter shows it), and the ranges add up to the
// total.
TEST(Debugger, ProfileAccountsForEveryCycle) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "C-BIOS ROMs not built";
    auto session = SessionWithSymbols();
    DebugSession& s = *session;
    s.profile = std::make_unique<debugger::Profile>(s.symbols);
    std::vector<int64_t> totals;
    int32_t tickPeriod = 0;
    MachineRun run;
    run.arguments = {"-verbose", "0", BcdScore};
    run.frames = 400;
    run.debug = &s;
    run.atFrame = [&](Machine& m, int frame) {
        PressSpaceWhenAsked(m, frame);
        totals.push_back(s.profile->Total() + m.cpu.CycleCounter);
        tickPeriod = m.cpu.TickPeriod;
    };
    RunMachine(run);
    ASSERT_GT(totals.size(), 300u);
    for (size_t i = 200; i < totals.size(); ++i)
        ASSERT_EQ(totals[i] - totals[i - 1], 313 * 3 * tickPeriod) << "frame " << i + 1;
    int64_t sum = 0;
    for (const debugger::ProfileRange& r : s.profile->Ranges()) sum += r.cycles;
    EXPECT_EQ(sum, s.profile->Total());
    // The game's own code took cycles in its ranges: the intro's wait and play.
    const auto cyclesOf = [&](const char* name) {
        for (const debugger::ProfileRange& r : s.profile->Ranges())
            if (r.name == name) return r.cycles;
        return int64_t(-1);
    };
    EXPECT_GT(cyclesOf("intro"), 0);
    EXPECT_GT(cyclesOf("add_points"), 0);
    EXPECT_GT(cyclesOf("elsewhere"), 0);
}

// Back in time on the C cartridge after 60 seconds: the last write of the
// total found by running again from the snapshots is the one the forward
// run's last watch line shows (the same instruction, the same frame); a
// step back after a step forward returns to the same registers.
TEST(TimeTravel, BackToTheLastWriteAsTheForwardRunSawIt) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "C-BIOS ROMs not built";
    DebugSession s;
    std::string error, notice;
    ASSERT_TRUE(LoadSymbols(s, TAVO_TEST_ROM_DIR "/c_counter.cdb", error, notice)) << error;
    s.watchpoints.emplace_back();
    ASSERT_TRUE(debugger::ParseWatchpoint("write:_total", s.symbols, s.watchpoints.back(), error));
    struct Hit {
        uint64_t frame;
        unsigned pc;
    };
    std::vector<Hit> forward;
    s.print = [&](const std::string& line) {
        unsigned long long frame = 0;
        unsigned pc = 0;
        const size_t at = line.find(" frame ");
        ASSERT_NE(at, std::string::npos) << line;
        ASSERT_EQ(std::sscanf(line.c_str() + at, " frame %llu PC=%x", &frame, &pc), 2) << line;
        forward.push_back({frame, pc});
    };
    int stops = 0;
    debugger::TravelResult back;
    uint64_t backFrame = 0;
    Z80Cpu atBack{}, stepped{}, steppedBack{};
    MachineRun run;
    run.arguments = {"-verbose", "0", TAVO_TEST_ROM_DIR "/c_counter.rom"};
    run.frames = 4000;
    run.debug = &s;
    run.beforeRun = [&](Machine& m) {
        debugger::EnableTimeTravel(m, true);
        debugger::SetMotion(m, Motion::Frames, 3000);
        return true;
    };
    run.atDebugStop = [&](Machine& m) {
        ++stops;
        if (stops == 1) {
            back = debugger::ReverseContinue(m, error);
            backFrame = debugger::CurrentFrame(m);
            atBack = m.cpu.regs;
            debugger::SetMotion(m, Motion::StepInto);
            return true;
        }
        stepped = m.cpu.regs;
        debugger::StepBack(m, error);
        steppedBack = m.cpu.regs;
        return false;
    };
    RunMachine(run);
    ASSERT_EQ(stops, 2);
    EXPECT_EQ(error, "");
    ASSERT_GT(forward.size(), 1000u);   // a write a frame, and main's first
    ASSERT_TRUE(back.moved);
    EXPECT_EQ(debugger::LastStop(s), StopReason::Step);   // the step back's
    EXPECT_EQ(back.hitPc, forward.back().pc);
    EXPECT_EQ(backFrame, forward.back().frame);
    EXPECT_NE(stepped.PC.w, atBack.PC.w);
    EXPECT_EQ(steppedBack.PC.w, atBack.PC.w);
    EXPECT_EQ(steppedBack.AF.w, atBack.AF.w);
    EXPECT_EQ(steppedBack.HL.w, atBack.HL.w);
    EXPECT_EQ(steppedBack.SP.w, atBack.SP.w);
    EXPECT_EQ(steppedBack.RCounter, atBack.RCounter);
}

// Back in time on a minute's replay: bcd_score recorded with its SPACE
// pressed after the intro (in frame 290 or so), played again and stopped in
// frame 3000; the last write of the game's state (2: playing) lies between
// the snapshot of frame 250 and frame 300, after the recorded key press,
// which the run again from that snapshot must take as the replay first gave
// it.
TEST(TimeTravel, BackOnAReplayTakesItsKeysAgain) {
    if (!HaveCbiosRoms()) GTEST_SKIP() << "C-BIOS ROMs not built";
    const std::string dir = MakeScratchDirectory("travel");
    const ProgramResult recorded =
        RunHeadless("-verbose 0 --frames 3010 --press 'when(peek(0C002h) == 1)+2:SPACE:3' --record game.rpl '" + BcdScore + "'",
                    dir);
    ASSERT_EQ(recorded.status, 0) << recorded.output;
    ReplayLog log;
    std::string error;
    ASSERT_TRUE(ReadReplayFile(dir + "/game.rpl", log, error)) << error;
    DebugSession s;
    s.watchpoints.emplace_back();
    ASSERT_TRUE(debugger::ParseWatchpoint("write:0C002h", s.symbols, s.watchpoints.back(), error));
    std::vector<std::pair<uint64_t, unsigned>> forward;   // frame, PC of each write
    s.print = [&](const std::string& line) {
        unsigned long long frame = 0;
        unsigned pc = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + line.find(" frame "), " frame %llu PC=%x", &frame, &pc), 2) << line;
        forward.push_back({frame, pc});
    };
    const std::vector<std::string> offered = {BcdScore};
    std::string paths[MediaPlaceCount];
    std::vector<std::string> copies;
    debugger::TravelResult back;
    uint64_t backFrame = 0;
    MachineRun run;
    run.arguments = {"-verbose", "0", BcdScore};
    run.frames = 3100;
    run.debug = &s;
    run.adjustOptions = [&](EmuOptions& options) { return BuildAsRecorded(log, offered, options, paths, copies, error); };
    run.beforeRun = [&](Machine& m) {
        if (!StartReplay(m, log, offered)) return false;
        debugger::EnableTimeTravel(m, true);
        debugger::SetMotion(m, Motion::Frames, 2999);
        return true;
    };
    run.atDebugStop = [&](Machine& m) {
        back = debugger::ReverseContinue(m, error);
        backFrame = debugger::CurrentFrame(m);
        return false;
    };
    RunMachine(run);
    EXPECT_EQ(error, "");
    ASSERT_GE(forward.size(), 2u) << run.output;
    ASSERT_GT(forward.back().first, 250u);   // the write of 2 came after the snapshot of frame 250
    ASSERT_LT(forward.back().first, 300u);
    ASSERT_TRUE(back.moved);
    EXPECT_EQ(back.hitPc, forward.back().second);
    EXPECT_EQ(backFrame, forward.back().first);
    std::filesystem::remove_all(dir);
}
