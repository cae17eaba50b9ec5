// SPDX-License-Identifier: GPL-3.0-or-later
// The chip engine: every sound chip synthesised from its register writes at
// its own rate, each resampled once into the one stream.
//
// Time. The engine counts emulated time in line ticks (a third of a
// scanline, as the machine runs) since it started; within the slice of
// processor cycles before the next tick, the cycles already run are a 16-bit
// fraction. A register write happens at such a moment: before it takes
// effect, its chip is caught up to that moment, making the samples of the
// time between at its own rate into its lane. So a volume register written
// at 8 kHz plays a sample, and an envelope of 7 ms ramps is heard whole.
//
// Lanes. A chip joins the engine as a lane: a ChipSynth (its rate, and how
// it makes or skips samples), its level in the mix, its resampler (made when
// the lane is added) and a queue of resampled samples. At each block of the
// stream every lane is caught up to the block's end, its new samples go
// through its resampler into its queue, and the block takes its samples from
// each queue at the lane's level. Every queue starts with the same few
// milliseconds of silence, which covers what the resamplers hold back, so
// all chips stay aligned to the same moment in the output. Adding a chip at
// a rate of its own is one ChipSynth and one AddChipLane.
//
// Nobody listening (no host output, no WAV file): nothing is made,
// resampled or mixed; a chip's state is skipped forward when its registers
// are written or read.
#pragma once
#include <cstdint>

#include "sound/audio_stream.h"
#include "sound/resampler.h"

struct Machine;

// One sound chip as the engine drives it.
struct ChipSynth {
    const char* name;
    uint32_t clock;      // the chip makes clock / divider samples a second
    uint32_t divider;
    // The next n samples, as the chip's state makes them now.
    void (*Generate)(Machine& m, float* out, int n);
    // The next n samples' worth of state, without making them.
    void (*Skip)(Machine& m, uint64_t n);
};

constexpr int MaxChipLanes = 6;
constexpr int LaneInputCapacity = 2048;
constexpr int LaneQueueCapacity = 8192;

struct ChipLane {
    const ChipSynth* synth = nullptr;
    float level = 0;              // 16-bit steps per unit of the chip's samples
    uint64_t made = 0;            // chip samples made or skipped since the engine started
    int pending = 0;              // made, not yet resampled
    float input[LaneInputCapacity];
    Resampler resampler;
    float queue[LaneQueueCapacity];
    int queueHead = 0, queued = 0;
    float last = 0;               // the last sample taken
    uint64_t shortfalls = 0;      // samples a block found missing (held at the last one)
};

struct ChipEngine {
    bool running = false;
    uint64_t lineTicks = 0;       // since the engine started; the sound's line tick counts it
    uint64_t lineTickRate = 0;    // line ticks per emulated second
    int rate = 0;                 // the stream's
    int latency = 0;              // the silence every queue starts with, in samples
    float dcPole = 0;             // the output's 10 Hz high-pass
    float dcIn = 0, dcOut = 0;
    bool silenced = false;        // muted or paused: the chips run on, unheard
    ChipLane lanes[MaxChipLanes];
    int laneCount = 0;
    float mix[MaxBlockLength];
};

// The engine on the open stream (its rate), mixed into every block.
void StartChipEngine(Machine& m);
void StopChipEngine(Machine& m);
// A chip joining now, at level; its samples so far are silence. Returns the
// lane, or -1 when no resampler can be made or all lanes are taken.
int AddChipLane(Machine& m, const ChipSynth& synth, float level);
// Before a register of the lane's chip is written or read.
void CatchUpChip(Machine& m, int lane);
// The moment of a register write now: line ticks << 16 | the slice's fraction.
uint64_t SoundMoment(const Machine& m);
// Output gain of the master volume: 2 dB a step, 15 unity, 0 silent.
float MasterVolumeGain(int volume);
