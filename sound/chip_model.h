// SPDX-License-Identifier: GPL-3.0-or-later
// The PSG and SCC decoder that every sound back-end carries: it turns register
// writes into eleven logical channels (0-2 PSG tones A-C, 3-5 PSG noise as
// heard on A-C, 6-10 SCC channels 1-5), each with a period, a level word and an
// enable bit, and it runs the PSG's envelope generator.
//
// The level word: 0..15 is a fixed volume; -1-x is envelope level x, 0..30
// (the PSG's 16 envelope steps as 31 levels, two per fixed-volume step).
#pragma once
#include <cstdint>

struct Machine;

constexpr int LogicalChannels = 11;
constexpr int FirstNoiseChannel = 3;
constexpr int FirstSccChannel = 6;

// A period as the channel's frequency in hundredths of a hertz: the PSG and
// SCC clock 3579545 Hz / (32 x period); period 0 gives FrequencyOff, above
// anything audible.
constexpr int32_t FrequencyOff = 2200001;
constexpr int32_t ChannelFrequency100(uint16_t period) {
    return period ? int32_t(357954500u / (32u * period)) : FrequencyOff;
}

// What a back-end does with the logical channels.
struct ChannelHooks {
    void (*SetPeriod)(Machine& m, int channel, uint16_t period);
    void (*SetLevel)(Machine& m, int channel, int level);
    void (*SetEnabled)(Machine& m, int channel, bool on);
    void (*SetWave)(Machine& m, int wave, int index, uint8_t value);   // SCC waveform sample
};

struct ChipModel {
    uint8_t psg[14] = {};       // PSG registers 0-13 as stored
    uint8_t scc[16] = {};       // SCC registers 80h-8Fh as stored
    uint8_t EnvShape = 0;
    int32_t EnvStep = 0;        // 16.16 levels per envelope step
    int32_t EnvExcess = 0;      // how far the step was above the cap
    uint8_t EnvActive[3] = {};
    uint32_t EnvPos[3] = {};    // 16.16, 31 bits
    bool ModelBusy = false;
    int32_t envelopeCap = 0xF0000;     // 15 levels per step
    int envelopeStepsPerSecond = 291;  // the PC timer's rate, or a mixer's blocks
    int attackStartLevel = 1;          // an attack-shaped envelope's first level
};

void ModelWritePsg(Machine& m, ChipModel& model, const ChannelHooks& hooks, uint8_t reg,
                   uint8_t value);
void ModelWriteScc(Machine& m, ChipModel& model, const ChannelHooks& hooks, uint8_t reg,
                   uint8_t value);
// One step of the envelope generator. It never waits: a step that finds a
// register write in progress is lost.
void ModelEnvelopeStep(Machine& m, ChipModel& model, const ChannelHooks& hooks);
