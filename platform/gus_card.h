// SPDX-License-Identifier: GPL-3.0-or-later
// The Gravis Ultrasound's GF1 as a software device: 1 MB of card memory
// reached byte by byte, 32 voices that loop over 16-bit samples in it at a
// rate set by their frequency control, with a 12-bit logarithmic volume
// (256 steps per doubling), and an output rate that falls as more voices
// are active. Its sound is rendered at that output rate into the stream.
#pragma once
#include <cstdint>
#include <vector>

constexpr int GusVoiceCount = 32;
constexpr uint32_t GusMemoryBytes = 1u << 20;
constexpr uint8_t GusLooping16Bit = 0x0C, GusStopped = 0x03;

struct GusVoice {
    uint8_t mode = GusStopped;
    uint16_t frequency = 1024;   // source samples per output sample, x 1024
    uint16_t volume = 0;         // the 12-bit volume << 4
    uint32_t loopStart = 0, loopEnd = 0;   // byte addresses
    uint64_t position = 0;       // in 16-bit samples x 1024
};

// One voice register write as it reached the GF1: 01h frequency control,
// 09h current volume, 00h the voice's mode.
struct GusRegisterWrite {
    uint8_t voice;
    uint8_t reg;
    uint32_t value;
    bool operator==(const GusRegisterWrite&) const = default;
};

struct GusCard {
    uint16_t port = 0;           // where the card answers; 0: no card
    int activeVoices = 14;
    bool running = false;
    std::vector<uint8_t> memory;
    GusVoice voices[GusVoiceCount];
    std::vector<GusRegisterWrite>* trace = nullptr;
};

// Puts a card at port (0: none) with its memory cleared.
void InstallGus(GusCard& card, uint16_t port);
bool GusAnswersAt(const GusCard& card, uint16_t port);
void GusPoke(GusCard& card, uint32_t address, uint8_t value);
uint8_t GusPeek(const GusCard& card, uint32_t address);
// Stops every voice and sets the number of active voices (14..32).
void GusReset(GusCard& card, int activeVoices);
void GusStop(GusCard& card);
// The output rate of n active voices, from 44100 Hz at 14 to 19293 Hz at 32.
int GusOutputRate(int activeVoices);
void GusSetFrequency(GusCard& card, int voice, uint16_t control);
void GusSetVolume(GusCard& card, int voice, uint16_t volume);
void GusStartLoop(GusCard& card, int voice, uint32_t loopStart, uint32_t loopEnd);
// Adds n samples at the card's output rate, scale units per 16-bit step.
void GusRender(GusCard& card, int32_t* acc, int n, int32_t scale);
