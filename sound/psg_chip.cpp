// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/psg_chip.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

enum Register { ToneA = 0, Noise = 6, Mixer = 7, AmplitudeA = 8, EnvelopeLow = 11, EnvelopeHigh = 12, Shape = 13 };
// The bits each register keeps.
constexpr uint8_t RegisterMasks[14] = {0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F,
                                       0xFF, 0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F};
constexpr uint8_t EnvelopeMode = 0x10;
// Envelope shape bits: continue, attack, alternate, hold.
constexpr uint8_t Continue = 8, Attack = 4, Alternate = 2, Hold = 1;
constexpr int NoiseBits = 17;
constexpr uint32_t NoisePeriod = (1u << NoiseBits) - 1;   // a maximal-length register

// The noise register shifts right; bit 0 XOR bit 3 comes in at bit 16.
constexpr uint32_t NoiseStep(uint32_t v) {
    return (v >> 1) | (((v ^ (v >> 3)) & 1u) << (NoiseBits - 1));
}

// The shift is linear over GF(2): Jumps[i] holds its 2^i-th power as the
// images of the 17 single-bit states, so that any count of shifts is at most
// 17 such products.
using NoiseMatrix = std::array<uint32_t, NoiseBits>;

// Only the set bits are visited: a test of every bit mispredicts about half
// of the time.
constexpr uint32_t Apply(const NoiseMatrix& m, uint32_t v) {
    uint32_t r = 0;
    for (; v; v &= v - 1) r ^= m[size_t(std::countr_zero(v))];
    return r;
}

constexpr std::array<NoiseMatrix, NoiseBits> BuildJumps() {
    std::array<NoiseMatrix, NoiseBits> jumps{};
    for (int b = 0; b < NoiseBits; b++) jumps[0][size_t(b)] = NoiseStep(1u << b);
    for (size_t i = 1; i < jumps.size(); i++)
        for (size_t b = 0; b < size_t(NoiseBits); b++) jumps[i][b] = Apply(jumps[i - 1], jumps[i - 1][b]);
    return jumps;
}
constexpr auto Jumps = BuildJumps();

uint32_t NoiseJump(uint32_t v, uint64_t shifts) {
    if (shifts <= NoiseBits) {
        for (uint64_t i = 0; i < shifts; i++) v = NoiseStep(v);
        return v;
    }
    uint64_t k = shifts % NoisePeriod;
    for (size_t i = 0; k; i++, k >>= 1)
        if (k & 1) v = Apply(Jumps[i], v);
    return v;
}

std::array<float, 32> BuildLevels() {
    std::array<float, 32> levels{};
    for (int d = 1; d < 32; d++) levels[size_t(d)] = float(std::pow(2.0, (d - 31) / 4.0));
    return levels;
}

int StepsPerRamp(const PsgChip& psg) {
    return psg.type == PsgType::Ay8910 ? 16 : 32;
}

// A zero period counts as one.
uint32_t TonePeriod(const PsgChip& psg, int c) {
    const uint32_t p = psg.regs[2 * c] | uint32_t(psg.regs[2 * c + 1]) << 8;
    return p ? p : 1;
}

uint32_t NoisePeriodOf(const PsgChip& psg) {
    return psg.regs[Noise] ? psg.regs[Noise] : 1;
}

// Samples per envelope step: the ramp lasts 256 x EP clocks either way.
uint32_t EnvelopePeriod(const PsgChip& psg) {
    const uint32_t e = psg.regs[EnvelopeLow] | uint32_t(psg.regs[EnvelopeHigh]) << 8;
    return (e ? e : 1) * (psg.type == PsgType::Ay8910 ? 2 : 1);
}

// How many times a counter at count with that period reaches it in n steps
// (it counts up, and on reaching the period starts again from 0).
uint64_t CountPeriods(uint32_t& count, uint32_t period, uint64_t n) {
    const uint64_t first = count >= period ? 1 : period - count;
    if (n < first) {
        count += uint32_t(n);
        return 0;
    }
    const uint64_t rest = n - first;
    // A skip between two writes fits 32 bits, whose division is the cheaper.
    if (rest <= UINT32_MAX) {
        count = uint32_t(rest) % period;
        return 1 + uint32_t(rest) / period;
    }
    count = uint32_t(rest % period);
    return 1 + rest / period;
}

// The level the envelope gives now, on the converter's 32-level scale.
int EnvelopeLevel(const PsgChip& psg) {
    const int top = StepsPerRamp(psg) - 1;
    const int v = psg.envAttack ? psg.envStep : top - psg.envStep;
    if (psg.type == PsgType::Ym2149) return v;
    return v ? 2 * v + 1 : 0;
}

// The end of a ramp: a shape that continues starts the next ramp (rising and
// falling in turn when it alternates); the others hold, at their last level
// (the other end when alternating), or at silence when they do not continue.
void EndRamp(PsgChip& psg) {
    const uint8_t shape = psg.regs[Shape];
    if (!(shape & Continue) || (shape & Hold)) {
        psg.envHolding = true;
        psg.envCount = 0;
        psg.envStep = uint8_t(StepsPerRamp(psg) - 1);
        psg.envAttack = (shape & Continue) && (psg.envAttack != bool(shape & Alternate));
        return;
    }
    psg.envStep = 0;
    if (shape & Alternate) psg.envAttack = !psg.envAttack;
}

void EnvelopeSteps(PsgChip& psg, uint64_t steps) {
    const int ramp = StepsPerRamp(psg);
    if (steps < uint64_t(ramp - psg.envStep)) {
        psg.envStep = uint8_t(psg.envStep + steps);
        return;
    }
    steps -= uint64_t(ramp - psg.envStep);
    EndRamp(psg);
    if (psg.envHolding) return;
    psg.envStep = uint8_t(steps % uint64_t(ramp));
    if ((psg.regs[Shape] & Alternate) && (steps / uint64_t(ramp)) % 2) psg.envAttack = !psg.envAttack;
}

float ChannelAmplitude(const PsgChip& psg, int c) {
    const uint8_t a = psg.regs[AmplitudeA + c];
    return a & EnvelopeMode ? PsgLevelAmplitude(EnvelopeLevel(psg)) : PsgFixedAmplitude(a & 0x0F);
}

bool ToneOff(const PsgChip& psg, int c) {
    return psg.regs[Mixer] >> c & 1;
}

bool NoiseOff(const PsgChip& psg, int c) {
    return psg.regs[Mixer] >> (c + 3) & 1;
}

// A channel is heard when it has an amplitude or follows the envelope.
bool Heard(const PsgChip& psg, int c) {
    return psg.regs[AmplitudeA + c] & (EnvelopeMode | 0x0F);
}

// Each channel: its amplitude while (tone or tone off) and (noise or noise off).
float Output(const PsgChip& psg) {
    const bool noise = psg.noise & 1;
    float sum = 0;
    for (int c = 0; c < 3; c++)
        if ((psg.toneOut[c] || ToneOff(psg, c)) && (noise || NoiseOff(psg, c))) sum += ChannelAmplitude(psg, c);
    return sum;
}

// Samples until a counter at count with that period next reaches it.
uint64_t UntilPeriod(uint32_t count, uint32_t period) {
    return count >= period ? 1 : period - count;
}

// Samples until the output may change: the next toggle of a heard tone, the
// next shift of the noise where a heard channel takes it, the envelope's next
// step where a channel follows it; at least 1.
uint64_t UntilHeardChange(const PsgChip& psg) {
    uint64_t k = UINT64_MAX;
    bool noise = false, envelope = false;
    for (int c = 0; c < 3; c++) {
        if (!Heard(psg, c)) continue;
        if (!ToneOff(psg, c)) k = std::min(k, UntilPeriod(psg.toneCount[c], TonePeriod(psg, c)));
        noise |= !NoiseOff(psg, c);
        envelope |= (psg.regs[AmplitudeA + c] & EnvelopeMode) != 0;
    }
    // The noise counts on every other sample: the first of them is the next
    // sample when the phase is odd.
    if (noise) k = std::min(k, (psg.noisePhase ? 1 : 2) + 2 * (UntilPeriod(psg.noiseCount, NoisePeriodOf(psg)) - 1));
    if (envelope && !psg.envHolding) k = std::min(k, UntilPeriod(psg.envCount, EnvelopePeriod(psg)));
    return k;
}

}  // namespace

float PsgLevelAmplitude(int level) {
    static const std::array<float, 32> levels = BuildLevels();
    return levels[size_t(level & 31)];
}

float PsgFixedAmplitude(int amplitude) {
    return amplitude ? PsgLevelAmplitude(2 * amplitude + 1) : 0.0f;
}

void PsgReset(PsgChip& psg, PsgType type) {
    psg = PsgChip{};
    psg.type = type;
    psg.envHolding = true;
}

void PsgWrite(PsgChip& psg, int reg, uint8_t value) {
    if (reg < 0 || reg > Shape) return;
    psg.regs[reg] = value & RegisterMasks[reg];
    if (reg != Shape) return;
    // Writing the shape starts the envelope anew.
    psg.envCount = 0;
    psg.envStep = 0;
    psg.envAttack = value & Attack;
    psg.envHolding = false;
}

// The output is a step function: a run of samples holds one value until a
// tone toggles, the noise shifts or the envelope steps on a channel that is
// heard. Each run is made at once, and the state moves on over it exactly as
// sample-by-sample stepping would move it.
void PsgGenerate(PsgChip& psg, float* out, int n) {
    int i = 0;
    while (i < n) {
        const int k = int(std::min<uint64_t>(uint64_t(n - i), UntilHeardChange(psg)));
        std::fill(out + i, out + i + k - 1, Output(psg));
        PsgSkip(psg, uint64_t(k));
        out[i + k - 1] = Output(psg);
        i += k;
    }
}

void PsgSkip(PsgChip& psg, uint64_t n) {
    for (int c = 0; c < 3; c++) {
        uint32_t count = psg.toneCount[c];
        const uint64_t toggles = CountPeriods(count, TonePeriod(psg, c), n);
        psg.toneCount[c] = uint16_t(count);
        psg.toneOut[c] ^= uint8_t(toggles & 1);
    }
    const uint64_t noiseTicks = (n + psg.noisePhase) / 2;
    psg.noisePhase ^= uint8_t(n & 1);
    uint32_t noiseCount = psg.noiseCount;
    psg.noise = NoiseJump(psg.noise, CountPeriods(noiseCount, NoisePeriodOf(psg), noiseTicks));
    psg.noiseCount = uint8_t(noiseCount);
    if (psg.envHolding) return;
    EnvelopeSteps(psg, CountPeriods(psg.envCount, EnvelopePeriod(psg), n));
}
