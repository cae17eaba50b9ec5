// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gus_card.h"

#include <array>
#include <cmath>

namespace {

constexpr int FewestVoices = 14;
constexpr int OutputRates[GusVoiceCount - FewestVoices + 1] = {
    44100, 41160, 38587, 36317, 34300, 32494, 30870, 29400, 28063, 26843,
    25725, 24696, 23746, 22866, 22050, 21289, 20580, 19916, 19293};
constexpr uint32_t PositionOne = 1024;

// The gain of each 12-bit volume, Q16: 256 steps per doubling, 4095 loudest.
const std::array<int32_t, 4096>& Gains() {
    static const std::array<int32_t, 4096> gains = [] {
        std::array<int32_t, 4096> g{};
        for (int v = 1; v < 4096; v++) g[size_t(v)] = int32_t(std::lround(65536.0 * std::exp2((v - 4095) / 256.0)));
        return g;
    }();
    return gains;
}

bool ValidVoice(int voice) {
    return voice >= 0 && voice < GusVoiceCount;
}

void Trace(GusCard& card, int voice, uint8_t reg, uint32_t value) {
    if (card.trace) card.trace->push_back({uint8_t(voice), reg, value});
}

int16_t SampleAt(const GusCard& card, uint32_t index) {
    const uint32_t a = (2 * index) & (GusMemoryBytes - 2);
    return int16_t(card.memory[a] | card.memory[a + 1] << 8);
}

}  // namespace

void InstallGus(GusCard& card, uint16_t port) {
    card = GusCard{};
    card.port = port;
    if (port) card.memory.assign(GusMemoryBytes, 0);
    Gains();
}

bool GusAnswersAt(const GusCard& card, uint16_t port) {
    return card.port != 0 && card.port == port;
}

void GusPoke(GusCard& card, uint32_t address, uint8_t value) {
    if (!card.memory.empty()) card.memory[address & (GusMemoryBytes - 1)] = value;
}

// Beyond the card's memory the data lines float high.
uint8_t GusPeek(const GusCard& card, uint32_t address) {
    return address < card.memory.size() ? card.memory[address] : 0xFF;
}

void GusReset(GusCard& card, int activeVoices) {
    card.activeVoices = activeVoices < FewestVoices ? FewestVoices
                        : activeVoices > GusVoiceCount ? GusVoiceCount : activeVoices;
    for (GusVoice& v : card.voices) v = GusVoice{};
    card.running = true;
}

void GusStop(GusCard& card) {
    card.running = false;
}

int GusOutputRate(int activeVoices) {
    const int n = activeVoices < FewestVoices ? FewestVoices
                  : activeVoices > GusVoiceCount ? GusVoiceCount : activeVoices;
    return OutputRates[n - FewestVoices];
}

void GusSetFrequency(GusCard& card, int voice, uint16_t control) {
    if (!ValidVoice(voice)) return;
    card.voices[voice].frequency = control;
    Trace(card, voice, 0x01, control);
}

void GusSetVolume(GusCard& card, int voice, uint16_t volume) {
    if (!ValidVoice(voice)) return;
    card.voices[voice].volume = volume;
    Trace(card, voice, 0x09, volume);
}

void GusStartLoop(GusCard& card, int voice, uint32_t loopStart, uint32_t loopEnd) {
    if (!ValidVoice(voice)) return;
    GusVoice& v = card.voices[voice];
    v.loopStart = loopStart & (GusMemoryBytes - 2);
    v.loopEnd = loopEnd & (GusMemoryBytes - 2);
    v.position = uint64_t(v.loopStart / 2) * PositionOne;
    v.mode = v.loopEnd > v.loopStart ? GusLooping16Bit : GusStopped;
    Trace(card, voice, 0x00, v.mode);
}

void GusRender(GusCard& card, int32_t* acc, int n, int32_t scale) {
    if (!card.running || card.memory.empty()) return;
    const std::array<int32_t, 4096>& gains = Gains();
    for (int k = 0; k < card.activeVoices; k++) {
        GusVoice& v = card.voices[k];
        const int32_t gain = gains[v.volume >> 4];
        if (v.mode != GusLooping16Bit || gain == 0) continue;
        const uint64_t start = uint64_t(v.loopStart / 2) * PositionOne;
        const uint64_t length = uint64_t((v.loopEnd - v.loopStart) / 2) * PositionOne;
        for (int j = 0; j < n; j++) {
            const int32_t s = SampleAt(card, uint32_t(v.position / PositionOne));
            acc[j] += int32_t((int64_t(s) * gain >> 16) * scale);
            v.position += v.frequency;
            if (v.position >= start + length) v.position = start + (v.position - start) % length;
        }
    }
}
