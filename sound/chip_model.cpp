// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/chip_model.h"

namespace {

// The envelope speed: levels x 65536 per timer step at envelope period 1.
constexpr int64_t EnvelopeClock = 50363340;
constexpr int TimerStepsPerSecond = 291;
constexpr uint32_t PositionMask = 0x7FFFFFFF;
constexpr uint32_t Level = 0x10000;           // one envelope level in EnvPos

// How an envelope shape turns its position n (in levels) into level x.
enum class Curve : uint8_t { Fall, Rise, FallRise, RiseFall };

struct EnvelopeShape {
    Curve curve;
    uint8_t wrap;       // repeating shapes: n is folded back by this many levels
    uint8_t stopFrom;   // one-shot shapes: from this n on the envelope stops...
    uint8_t stopLevel;  // ...at this level
};

constexpr EnvelopeShape FallOnce = {Curve::Fall, 0, 30, 0};
constexpr EnvelopeShape RiseOnce = {Curve::Rise, 0, 31, 0};
constexpr EnvelopeShape EnvelopeShapes[16] = {
    FallOnce, FallOnce, FallOnce, FallOnce,
    RiseOnce, RiseOnce, RiseOnce, RiseOnce,
    {Curve::Fall, 30, 0, 0},       // 8: repeated fall
    FallOnce,
    {Curve::FallRise, 60, 0, 0},   // 10: fall, rise, ...
    {Curve::Fall, 0, 31, 30},      // 11: fall, then hold loudest
    {Curve::Rise, 30, 0, 0},       // 12: repeated rise
    {Curve::Rise, 0, 31, 30},      // 13: rise, then hold loudest
    {Curve::RiseFall, 60, 0, 0},   // 14: rise, fall, ...
    RiseOnce,
};
// A repeating envelope that runs faster than the cap is heard as a steady level.
constexpr int FastRepeatLevel = 24;

int CurveLevel(Curve curve, int n) {
    const int distance = n > 30 ? n - 30 : 30 - n;
    switch (curve) {
    case Curve::Fall: return 30 - n;
    case Curve::Rise: return n;
    case Curve::FallRise: return distance;
    case Curve::RiseFall: return 30 - distance;
    }
    return 0;
}

void SetPsgPeriod(Machine& m, const ChannelHooks& hooks, int channel, int period) {
    hooks.SetPeriod(m, channel, uint16_t(period));
}

void SetBothLevels(Machine& m, const ChannelHooks& hooks, int tone, int level) {
    hooks.SetLevel(m, tone, level);
    hooks.SetLevel(m, tone + FirstNoiseChannel, level);
}

// Envelope period e (0 counts as 1) sets the step per envelope step.
void SetEnvelopePeriod(ChipModel& model, int period) {
    const int64_t e = period & 0xFFFF ? period & 0xFFFF : 1;
    int64_t step = EnvelopeClock / e * TimerStepsPerSecond /
                   (model.envelopeStepsPerSecond > 0 ? model.envelopeStepsPerSecond : 1);
    if (step > model.envelopeCap) {
        model.EnvExcess = int32_t(step - model.envelopeCap < INT32_MAX ? step - model.envelopeCap
                                                                        : INT32_MAX);
        step = model.envelopeCap;
    } else {
        model.EnvExcess = 0;
    }
    model.EnvStep = int32_t(step);
}

// Amplitude register of tone channel c: bit 4 starts the envelope (at its
// first level: loudest, or quietest for an attack shape), else a fixed volume.
void WriteAmplitude(Machine& m, ChipModel& model, const ChannelHooks& hooks, int c, uint8_t value) {
    int level;
    if (value & 0x10) {
        model.EnvActive[c] = 1;
        model.EnvPos[c] = 0;
        level = (model.EnvShape & 0x04) ? model.attackStartLevel : 15;
    } else {
        model.EnvActive[c] = 0;
        level = value & 0x0F;
    }
    SetBothLevels(m, hooks, c, level);
}

void DecodePsg(Machine& m, ChipModel& model, const ChannelHooks& hooks, int reg, uint8_t value) {
    uint8_t* shadow = model.psg;
    const uint8_t lo4 = value & 0x0F, lo5 = value & 0x1F;
    switch (reg) {
    case 0: case 2: case 4:
        shadow[reg] = value;
        SetPsgPeriod(m, hooks, reg / 2, value + 256 * shadow[reg + 1]);
        break;
    case 1: case 3: case 5:
        shadow[reg] = lo4;
        SetPsgPeriod(m, hooks, reg / 2, lo4 * 256 + shadow[reg - 1]);
        break;
    case 6:
        shadow[reg] = lo5;
        for (int c = FirstNoiseChannel; c < FirstSccChannel; c++) SetPsgPeriod(m, hooks, c, lo5);
        break;
    case 7:
        shadow[reg] = value;
        for (int c = 0; c < FirstSccChannel; c++) hooks.SetEnabled(m, c, !(value & (1 << c)));
        break;
    case 8: case 9: case 10:
        shadow[reg] = lo5;
        WriteAmplitude(m, model, hooks, reg - 8, value);
        break;
    case 11:
        shadow[reg] = value;
        SetEnvelopePeriod(model, value + 256 * shadow[12]);
        break;
    case 12:
        shadow[reg] = value;
        SetEnvelopePeriod(model, shadow[11] + 256 * value);
        break;
    case 13:
        shadow[reg] = lo4;
        model.EnvShape = lo4;   // the envelope is not restarted
        break;
    }
}

// Steps channel c's envelope; true with the new level word when it changed.
bool StepChannel(ChipModel& model, int c, int& level) {
    uint32_t p = model.EnvPos[c];
    const uint32_t old = p >> 16;
    p = (p + uint32_t(model.EnvStep)) & PositionMask;
    int n = int(p >> 16);
    if (uint32_t(n) == old || !model.EnvActive[c]) {
        model.EnvPos[c] = p;
        return false;
    }
    const EnvelopeShape& shape = EnvelopeShapes[model.EnvShape & 0x0F];
    int x;
    if (shape.wrap) {
        if (n > shape.wrap) {
            const int wraps = (n - 1) / shape.wrap;
            n -= wraps * shape.wrap;
            p -= uint32_t(wraps) * shape.wrap * Level;
        }
        x = model.EnvExcess ? FastRepeatLevel : CurveLevel(shape.curve, n);
    } else if (n >= shape.stopFrom) {
        model.EnvActive[c] = 0;
        x = shape.stopLevel;
    } else {
        x = CurveLevel(shape.curve, n);
    }
    model.EnvPos[c] = p;
    level = !model.EnvActive[c] && x == 0 ? 0 : -1 - x;
    return true;
}

}  // namespace

void ModelWritePsg(Machine& m, ChipModel& model, const ChannelHooks& hooks, uint8_t reg,
                   uint8_t value) {
    if (reg > 13) return;
    model.ModelBusy = true;
    DecodePsg(m, model, hooks, reg, value);
    model.ModelBusy = false;
}

void ModelWriteScc(Machine& m, ChipModel& model, const ChannelHooks& hooks, uint8_t reg,
                   uint8_t value) {
    if (reg >= 0x90) return;
    const uint8_t lo4 = value & 0x0F;
    if (reg < 0x60) {
        hooks.SetWave(m, reg / 32, reg & 0x1F, value);
    } else if (reg < 0x80) {
        // Channels 4 and 5 share one waveform.
        hooks.SetWave(m, 3, reg & 0x1F, value);
        hooks.SetWave(m, 4, reg & 0x1F, value);
    } else if (reg < 0x8A) {
        uint8_t* shadow = model.scc;   // register 80h + i is shadow[i]
        const int i = reg - 0x80;
        const int channel = FirstSccChannel + ((reg >> 1) & 7);
        int period;
        if (reg & 1) {
            shadow[i] = lo4;
            period = lo4 * 256 + shadow[i - 1];
        } else {
            shadow[i] = value;
            period = value + 256 * shadow[i + 1];
        }
        hooks.SetPeriod(m, channel, uint16_t(period));
    } else if (reg < 0x8F) {
        model.scc[reg - 0x80] = lo4;
        hooks.SetLevel(m, FirstSccChannel + (reg & 0x0F) - 10, lo4);
    } else {
        model.scc[0x0F] = value;
        for (int k = 0; k < 5; k++) hooks.SetEnabled(m, FirstSccChannel + k, (value >> k) & 1);
    }
}

void ModelEnvelopeStep(Machine& m, ChipModel& model, const ChannelHooks& hooks) {
    if (model.ModelBusy) return;
    model.ModelBusy = true;
    for (int c = 0; c < 3; c++) {
        int level;
        if (StepChannel(model, c, level)) SetBothLevels(m, hooks, c, level);
    }
    model.ModelBusy = false;
}
