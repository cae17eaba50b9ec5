// SPDX-License-Identifier: GPL-3.0-or-later
// The chip engine (-sound 6) driven as the machine drives it, line tick by
// line tick: a register write sounds at its cycle's moment, the chips' lanes
// (each at its own rate) stay aligned and never run dry, and with nobody
// listening the chips only move on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "sound/fm_route.h"
#include "tests/sound/sound_fixture.h"

namespace {

using sound_test::SoundMachine;

struct EngineMachine : SoundMachine {
    explicit EngineMachine(int fmpac = 0, bool listening = true, int rate = 44100)
        : SoundMachine(nullptr, 3, 15, fmpac, nullptr, ChipEngineSound, listening, rate) {}

    // Emulated time: n line ticks, the stream rendering its blocks as due.
    void Run(int ticks) {
        for (int i = 0; i < ticks; i++) SoundLineTick(m);
    }
    // The next write happens this far (0..1) into the current tick's slice.
    void At(double fraction) {
        m.cpu.CycleCounter = m.cpu.TickPeriod - int32_t(std::lround(fraction * m.cpu.TickPeriod));
    }
    std::vector<double> Samples() const {
        std::vector<double> out;
        for (size_t i = 0; i + 1 < host.audio.size(); i += 2)
            out.push_back(int16_t(host.audio[i] | host.audio[i + 1] << 8));
        return out;
    }
    double TicksPerSecond() const { return double(m.sound.engine.lineTickRate); }
};

// Where a rising step of the output crosses half its height, in samples
// (interpolated), searching from 'from'.
double HalfWay(const std::vector<double>& s, size_t from, double height) {
    for (size_t i = from + 1; i < s.size(); i++)
        if (s[i] >= height / 2 && s[i - 1] < height / 2)
            return double(i - 1) + (height / 2 - s[i - 1]) / (s[i] - s[i - 1]);
    return -1;
}

// Tone and noise off: a write of amplitude 15 is a step of the output.
void PsgStep(SoundMachine& t) {
    t.Psg(7, 0xBF);
    t.Psg(8, 15);
}

// A wave of constant bytes: the channel's enable is a step of the output.
void SccStep(SoundMachine& t) {
    for (int i = 0; i < 32; i++) t.Scc(uint8_t(i), 0x7F);
    t.Scc(0x8A, 15);
    t.Scc(0x8F, 1);
}

}  // namespace

// The step lands where its moment falls in the output, after the engine's
// fixed latency, to within a sample: at 44.1 and 48 kHz, early and late in
// a slice, before and after the first block.
TEST(ChipEngine, WriteSoundsAtItsCyclesMoment) {
    struct Case {
        int rate, tick;
        double fraction;
    };
    const Case cases[] = {{44100, 100, 0.0}, {44100, 1000, 0.25}, {44100, 2001, 0.9}, {48000, 777, 0.5}};
    for (const Case& c : cases) {
        EngineMachine t(0, true, c.rate);
        t.Run(c.tick);
        t.At(c.fraction);
        PsgStep(t);
        t.Run(4000);
        const std::vector<double> s = t.Samples();
        const double expected = (c.tick + c.fraction) / t.TicksPerSecond() * c.rate + t.m.sound.engine.latency;
        EXPECT_NEAR(HalfWay(s, 0, EngineLevels.psg), expected, 1.0) << c.rate << " Hz, tick " << c.tick;
    }
}

// The PSG (223722 samples a second) and the SCC (447443) written at the same
// moment step at the same output sample; over seconds of writes no lane's
// queue runs dry.
TEST(ChipEngine, LanesAtTheirOwnRatesStayAlignedAndNeverRunDry) {
    for (int rate : {44100, 48000}) {
        EngineMachine psg(0, true, rate), scc(1, true, rate);
        psg.Run(1234);
        scc.Run(1234);
        psg.At(0.4);
        scc.At(0.4);
        PsgStep(psg);
        SccStep(scc);
        psg.Run(3000);
        scc.Run(3000);
        const double psgAt = HalfWay(psg.Samples(), 0, EngineLevels.psg);
        const double sccAt = HalfWay(scc.Samples(), 0, EngineLevels.scc * 127 * 15);
        EXPECT_GT(psgAt, 0);
        EXPECT_NEAR(psgAt, sccAt, 1.0) << rate << " Hz";

        std::srand(7);
        for (int i = 0; i < 400; i++) {
            scc.At(std::rand() % 100 / 100.0);
            scc.Psg(uint8_t(std::rand() % 14), uint8_t(std::rand()));
            scc.Scc(uint8_t(0x80 + std::rand() % 16), uint8_t(std::rand()));
            scc.Fm(uint8_t(0x10 + std::rand() % 0x30), uint8_t(std::rand()));
            scc.Run(std::rand() % 700);
        }
        const ChipEngine& e = scc.m.sound.engine;
        ASSERT_EQ(e.laneCount, 3) << "PSG, OPL and SCC";
        for (int lane = 0; lane < e.laneCount; lane++)
            EXPECT_EQ(e.lanes[lane].shortfalls, 0u) << e.lanes[lane].synth->name << " at " << rate << " Hz";
    }
}

// Nobody takes the sound: when their registers are next reached the chips
// are where they would be, having made nothing, and no block goes out.
TEST(ChipEngine, WithNobodyListeningTheChipsOnlyMoveOn) {
    EngineMachine heard(0, true), unheard(0, false);
    for (EngineMachine* t : {&heard, &unheard}) {
        t->Psg(0, 77);
        t->Psg(6, 5);
        t->Psg(7, 0x80);
        t->Psg(11, 40);
        t->Psg(13, 14);
        t->Psg(8, 0x10);
        SccStep(*t);
        t->Scc(0x80, 99);
        t->Run(23456);
        t->At(0.5);
        for (int lane = 0; lane < 2; lane++) CatchUpChip(t->m, lane);   // as a register access would
    }
    const PsgChip &a = heard.m.sound.psg, &b = unheard.m.sound.psg;
    for (int c = 0; c < 3; c++) EXPECT_EQ(a.toneCount[c], b.toneCount[c]);
    EXPECT_EQ(a.noise, b.noise);
    EXPECT_EQ(a.envStep, b.envStep);
    EXPECT_EQ(a.envCount, b.envCount);
    EXPECT_EQ(heard.m.sound.scc.step[0], unheard.m.sound.scc.step[0]);
    EXPECT_EQ(heard.m.sound.scc.count[0], unheard.m.sound.scc.count[0]);
    const ChipEngine &e = heard.m.sound.engine, &u = unheard.m.sound.engine;
    for (int lane = 0; lane < 2; lane++) {
        EXPECT_EQ(e.lanes[lane].made, u.lanes[lane].made);
        EXPECT_EQ(u.lanes[lane].pending, 0);
    }
    EXPECT_GT(heard.Samples().size(), 20000u);
    EXPECT_TRUE(unheard.Samples().empty());
}

// The FM-PAC's YM2413 itself (-fmpac 4) is a lane at its own rate: a sine
// that starts at full level at once sounds from its key-on's moment, and
// with nobody listening the chip moves on all the same (its envelope
// released as far, its phase, LFO counter and noise where the heard chip's
// are).
TEST(ChipEngine, Ym2413SoundsAtItsMomentAndMovesOnUnheard) {
    EngineMachine heard(FmpacChip, true), unheard(FmpacChip, false);
    const double keyOn = 1500.3;
    for (EngineMachine* t : {&heard, &unheard}) {
        ASSERT_EQ(t->m.sound.chips.FmRoute, FmOnChip);
        const uint8_t sine[8] = {0x20, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0x00, 0x08};
        for (uint8_t reg = 0; reg < 8; reg++) t->Fm(reg, sine[reg]);
        t->Fm(0x30, 0x00);
        t->Fm(0x10, 0xFF);
        t->Run(1500);
        t->At(0.3);
        t->Fm(0x20, 0x19);   // key on: F-number 511, block 4 (776 Hz)
        t->Run(3000);
        t->At(0.6);
        t->Fm(0x20, 0x09);   // key off: release rate 8
        t->Run(1777);
        t->At(0.2);
        CatchUpChip(t->m, t->m.sound.chips.ym2413Lane);
    }
    const std::vector<double> s = heard.Samples();
    double peak = 0;
    for (double v : s) peak = std::max(peak, std::fabs(v));
    ASSERT_GT(peak, 1000);
    size_t onset = 0;
    while (onset < s.size() && std::fabs(s[onset]) < 0.05 * peak) onset++;
    const double expected = keyOn / heard.TicksPerSecond() * 44100 + heard.m.sound.engine.latency;
    EXPECT_NEAR(double(onset), expected, 2.0);

    const Ym2413 &a = heard.m.sound.ym2413, &b = unheard.m.sound.ym2413;
    EXPECT_EQ(a.counter, b.counter);
    EXPECT_EQ(a.noise, b.noise);
    const Ym2413Operator &ca = a.channels[0].car, &cb = b.channels[0].car;
    EXPECT_EQ(ca.state, Ym2413Eg::Release);
    EXPECT_GT(ca.envelope, 10) << "partly released";
    EXPECT_EQ(ca.state, cb.state);
    EXPECT_EQ(ca.envelope, cb.envelope);
    EXPECT_EQ(ca.phase, cb.phase);
    EXPECT_TRUE(unheard.Samples().empty());
}
