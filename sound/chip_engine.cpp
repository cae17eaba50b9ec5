// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/chip_engine.h"
#include "sound/chip_lanes.h"

#include <algorithm>
#include <cmath>

#include "machine/machine.h"

namespace {

// The VDP's frame is 313 lines of 3 ticks, 1/ifreq s.
constexpr uint64_t LineTicksPerFrame = 313 * 3;
constexpr int FractionBits = 16;
constexpr double LatencySeconds = 0.012;
constexpr double DcCornerHz = 10;
constexpr float MixLimit = 1 << 21;   // far beyond full scale, within int32 once scaled

ChipEngine& Engine(Machine& m) {
    return m.sound.engine;
}

const ChipEngine& Engine(const Machine& m) {
    return m.sound.engine;
}

double LaneRate(const ChipLane& lane) {
    return double(lane.synth->clock) / lane.synth->divider;
}

// Chip samples from the engine's start to a moment.
uint64_t SamplesAt(const ChipEngine& e, const ChipLane& lane, uint64_t moment) {
    const unsigned __int128 product = (unsigned __int128)moment * lane.synth->clock;
    const unsigned __int128 per = (unsigned __int128)lane.synth->divider * e.lineTickRate << FractionBits;
    return uint64_t(product / per);
}

// Whether the stream's blocks go anywhere: to the host's device or a file.
bool Heard(const Machine& m) {
    return m.sound.stream.toHost;
}

// Makes room at the queue's end for count samples, moving what is queued to
// the front; when even that is too little, the oldest samples go.
float* QueueSpace(ChipLane& lane, int count) {
    if (lane.queueHead + lane.queued + count > LaneQueueCapacity) {
        std::copy(lane.queue + lane.queueHead, lane.queue + lane.queueHead + lane.queued, lane.queue);
        lane.queueHead = 0;
    }
    const int excess = lane.queued + count - LaneQueueCapacity;
    if (excess > 0) {
        std::copy(lane.queue + excess, lane.queue + lane.queued, lane.queue);
        lane.queued -= excess;
    }
    return lane.queue + lane.queueHead + lane.queued;
}

void Flush(const ChipEngine& e, ChipLane& lane) {
    if (lane.pending == 0) return;
    const int room = int(lane.pending * e.rate / LaneRate(lane)) + 2 * LaneInputCapacity;
    float* out = QueueSpace(lane, std::min(room, LaneQueueCapacity / 2));
    lane.queued += Resample(lane.resampler, lane.input, lane.pending, out,
                            LaneQueueCapacity - lane.queueHead - lane.queued);
    lane.pending = 0;
}

void CatchUp(Machine& m, ChipLane& lane, uint64_t moment) {
    ChipEngine& e = Engine(m);
    const uint64_t target = SamplesAt(e, lane, moment);
    if (target <= lane.made) return;
    uint64_t n = target - lane.made;
    lane.made = target;
    if (!Heard(m)) {
        lane.synth->Skip(m, n);
        return;
    }
    while (n > 0) {
        if (lane.pending == LaneInputCapacity) Flush(e, lane);
        const int k = int(std::min<uint64_t>(n, uint64_t(LaneInputCapacity - lane.pending)));
        lane.synth->Generate(m, lane.input + lane.pending, k);
        lane.pending += k;
        n -= uint64_t(k);
    }
}

// The lane's next n samples into the mix at its level; a queue that ran dry
// holds its last sample.
void TakeBlock(ChipEngine& e, ChipLane& lane, int n) {
    const int have = std::min(n, lane.queued);
    const float* q = lane.queue + lane.queueHead;
    if (have) lane.last = q[have - 1];
    for (int j = 0; j < n; j++) e.mix[j] += (j < have ? q[j] : lane.last) * lane.level;
    lane.shortfalls += uint64_t(n - have);
    lane.queueHead += have;
    lane.queued -= have;
    if (lane.queued == 0) lane.queueHead = 0;
}

// The MSX's audio output is coupled through a capacitor: what the chips put
// out below about 10 Hz (the PSG's unipolar level, above all) does not pass.
void BlockDc(ChipEngine& e, int n) {
    for (int j = 0; j < n; j++) {
        const float x = e.mix[j];
        e.dcOut = x - e.dcIn + e.dcPole * e.dcOut;
        e.dcIn = x;
        e.mix[j] = e.dcOut;
    }
}

// The stream's source: every chip caught up to the block's end, resampled,
// and mixed at its level and the master volume.
void RenderChips(Machine& m, int32_t* acc, int n) {
    ChipEngine& e = Engine(m);
    if (!e.running || !Heard(m)) return;
    const uint64_t now = e.lineTicks << FractionBits;
    for (int i = 0; i < e.laneCount; i++) CatchUp(m, e.lanes[i], now);
    std::fill(e.mix, e.mix + n, 0.0f);
    for (int i = 0; i < e.laneCount; i++) {
        Flush(e, e.lanes[i]);
        TakeBlock(e, e.lanes[i], n);
    }
    BlockDc(e, n);
    const float gain = e.silenced ? 0.0f : MasterVolumeGain(m.sound.MasterVolume) * (1 << AccumulatorShift);
    for (int j = 0; j < n; j++) acc[j] += int32_t(std::lrint(std::clamp(e.mix[j], -MixLimit, MixLimit) * gain));
}

}  // namespace

void StartChipEngine(Machine& m) {
    StopChipEngine(m);
    ChipEngine& e = Engine(m);
    const uint64_t ifreq = m.options.ifreq > 0 ? uint64_t(m.options.ifreq) : 50;
    e.lineTicks = 0;
    e.lineTickRate = LineTicksPerFrame * ifreq;
    e.rate = m.sound.stream.rate;
    e.latency = int(std::lround(e.rate * LatencySeconds));
    e.dcPole = float(1 - 2 * M_PI * DcCornerHz / e.rate);
    e.silenced = false;
    e.dcIn = e.dcOut = 0;
    e.laneCount = 0;
    e.running = true;
    AddAudioSource(m, RenderChips);
}

void StopChipEngine(Machine& m) {
    ChipEngine& e = Engine(m);
    for (int i = 0; i < e.laneCount; i++) CloseResampler(e.lanes[i].resampler);
    e.laneCount = 0;
    e.running = false;
}

int AddChipLane(Machine& m, const ChipSynth& synth, float level) {
    ChipEngine& e = Engine(m);
    if (!e.running || e.laneCount == MaxChipLanes) return -1;
    ChipLane& lane = e.lanes[e.laneCount];
    lane.synth = &synth;
    if (!OpenResampler(lane.resampler, LaneRate(lane), e.rate)) return -1;
    lane.level = level;
    lane.made = SamplesAt(e, lane, SoundMoment(m));
    lane.pending = 0;
    lane.queueHead = lane.queued = 0;
    lane.last = 0;
    lane.shortfalls = 0;
    // Its first resampled sample is the moment it joins: the silence before
    // it covers the blocks already played and the engine's latency.
    const AudioStream& s = m.sound.stream;
    const int64_t joins = std::llround(double(lane.made) * e.rate / LaneRate(lane));
    const int64_t played = int64_t(s.blocks) * s.blockLength;
    const int silence = int(std::clamp<int64_t>(joins + e.latency - played, 0, LaneQueueCapacity / 2));
    std::fill(lane.queue, lane.queue + silence, 0.0f);
    lane.queued = silence;
    return e.laneCount++;
}

bool RenewLaneResamplers(Machine& m) {
    ChipEngine& e = Engine(m);
    if (!e.running) return true;
    Resampler fresh[MaxChipLanes];
    for (int i = 0; i < e.laneCount; i++)
        if (!OpenResampler(fresh[i], LaneRate(e.lanes[i]), e.rate)) return false;
    for (int i = 0; i < e.laneCount; i++) {
        ChipLane& lane = e.lanes[i];
        Flush(e, lane);
        float* out = QueueSpace(lane, LaneQueueCapacity / 2);
        lane.queued += DrainResampler(lane.resampler, out, LaneQueueCapacity - lane.queueHead - lane.queued);
        SwapResamplers(lane.resampler, fresh[i]);
    }
    return true;
}

int AddLoadedChipLane(Machine& m, const ChipSynth& synth, float level) {
    ChipEngine& e = Engine(m);
    if (!e.running || e.laneCount == MaxChipLanes) return -1;
    ChipLane& lane = e.lanes[e.laneCount];
    CloseResampler(lane.resampler);
    lane.synth = &synth;
    lane.level = level;
    return e.laneCount++;
}

void RemoveLastChipLane(Machine& m) {
    ChipEngine& e = Engine(m);
    if (e.laneCount == 0) return;
    CloseResampler(e.lanes[--e.laneCount].resampler);
}

void CatchUpChip(Machine& m, int lane) {
    ChipEngine& e = Engine(m);
    if (e.running && lane >= 0 && lane < e.laneCount) CatchUp(m, e.lanes[lane], SoundMoment(m));
}

// The processor charges each instruction before it runs, so the cycles of
// the slice already spent include the instruction that writes.
uint64_t SoundMoment(const Machine& m) {
    const int64_t period = m.cpu.TickPeriod > 0 ? m.cpu.TickPeriod : 1;
    const int64_t spent = std::clamp<int64_t>(period - m.cpu.CycleCounter, 0, period - 1);
    return Engine(m).lineTicks << FractionBits |
           uint64_t((spent << FractionBits) / period);
}

float MasterVolumeGain(int volume) {
    if (volume <= 0) return 0;
    return float(std::pow(10.0, -2.0 * (15 - std::min(volume, 15)) / 20));
}
