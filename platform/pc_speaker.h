// SPDX-License-Identifier: GPL-3.0-or-later
// The PC speaker as a software device: the gate and data bits of port 61h and
// channel 2 of the interval timer, a square-wave generator at 1193182 Hz /
// divisor. The cone follows the timer's output while both bits are set, and
// the data bit alone while the gate is off (the timer's output then stays
// high). A DC-blocking filter stands for the speaker's coupling, so a bit that
// stays set gives one click, not a lasting offset.
#pragma once
#include <cstdint>
#include <vector>

constexpr uint32_t PitClock = 1193182;   // timer input clocks per second
constexpr uint16_t PitChannel2Port = 0x42, PitControlPort = 0x43, SpeakerGatePort = 0x61;
constexpr uint8_t PitChannel2SquareWave = 0xB6;   // channel 2, low then high byte, mode 3
// The cone's excursion in 16-bit sample steps, and 1.0 of the filter's
// coefficient (Q15): the cone and the high-passed output stay within the
// excursion.
constexpr int32_t SpeakerConeAmplitude = 8000;
constexpr int32_t SpeakerFilterOne = 32768;

// One port write as it reached the speaker's ports.
struct SpeakerPortWrite {
    uint16_t port;
    uint8_t value;
    bool operator==(const SpeakerPortWrite&) const = default;
};

struct PcSpeaker {
    uint8_t port61 = 0;          // bit 0 timer gate, bit 1 speaker data
    uint32_t divisor = 65536;    // channel 2's count; 0 is written for 65536
    int rate = 0;                // samples per second it is rendered at; 0: not rendering
    // Time in units of 1/rate timer clocks, so one output sample is PitClock units.
    uint64_t time = 0;
    uint64_t waveStart = 0;      // the timer restarts its wave when the gate rises
    // A tone of its own (the screenshot beep) plays until time reaches beepEnd.
    uint32_t beepDivisor = 1;    // 1..PitClock: a period, never 0
    uint64_t beepStart = 0, beepEnd = 0;
    int32_t lastCone = 0;        // the cone's position at the previous sample
    int32_t filtered = 0;        // the DC-blocked output
    int32_t alpha = 0;           // the filter's pole, Q15
    bool highByteNext = false;   // port 42h's next byte is the count's high byte
    uint8_t lowByte = 0;
    // Every write to ports 42h, 43h and 61h is appended here when set.
    std::vector<SpeakerPortWrite>* trace = nullptr;
};

// The PC's ports as a program sees them: 43h takes the mode byte, 42h the
// count (low byte, then high byte), 61h the gate and data bits.
void SpeakerPortOut(PcSpeaker& s, uint16_t port, uint8_t value);

void SpeakerWritePort61(PcSpeaker& s, uint8_t value);
uint8_t SpeakerReadPort61(const PcSpeaker& s);
// Programs channel 2's count (port 42h after the mode byte B6h on port 43h).
void SpeakerSetDivisor(PcSpeaker& s, uint16_t divisor);
// Plays frequency Hz for the given time of rendered sound, over whatever the
// port bits do.
void SpeakerBeep(PcSpeaker& s, int frequency, int milliseconds);
// The rate of the blocks the speaker is rendered into.
void SpeakerSetRate(PcSpeaker& s, int rate);
// Adds n samples of the speaker, scale units per full-scale 16-bit step, to acc.
void SpeakerRender(PcSpeaker& s, int32_t* acc, int n, int32_t scale);
