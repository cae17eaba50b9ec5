// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pc_speaker.h"

namespace {

constexpr uint8_t GateBit = 0x01, DataBit = 0x02;
constexpr int32_t ConeAmplitude = SpeakerConeAmplitude;
constexpr int32_t FilterCutoffTimesTwoPi = 126;   // 20 Hz x 2 pi, rounded
constexpr int32_t One = SpeakerFilterOne;

// Timer-high time of a square wave of the given period within [0, t): the
// output is high for the first half of each period (the larger half when odd).
uint64_t HighTime(uint64_t t, uint64_t period) {
    const uint64_t high = (period + 1) / 2;
    const uint64_t within = t % period;
    return (t / period) * high + (within < high ? within : high);
}

// The share of the sample starting at time 'at' for which a wave of 'divisor'
// started at 'start' is high, Q15.
int32_t SquareShare(const PcSpeaker& s, uint32_t divisor, uint64_t start, uint64_t at) {
    const uint64_t period = uint64_t(divisor) * uint64_t(s.rate);
    const uint64_t from = at - start;
    const uint64_t high = HighTime(from + PitClock, period) - HighTime(from, period);
    return int32_t((high << 15) / PitClock);
}

// Where the cone is during the sample starting at 'at', Q15 of full travel.
int32_t ConeShare(const PcSpeaker& s, uint64_t at) {
    if (at < s.beepEnd) return SquareShare(s, s.beepDivisor, s.beepStart, at);
    if (!(s.port61 & DataBit)) return 0;
    if (!(s.port61 & GateBit)) return One;
    return SquareShare(s, s.divisor, s.waveStart, at);
}

bool Idle(const PcSpeaker& s) {
    return s.time >= s.beepEnd && !(s.port61 & DataBit) && s.lastCone == 0 && s.filtered == 0;
}

}  // namespace

void SpeakerWritePort61(PcSpeaker& s, uint8_t value) {
    if ((value & GateBit) && !(s.port61 & GateBit)) s.waveStart = s.time;
    s.port61 = value;
}

uint8_t SpeakerReadPort61(const PcSpeaker& s) {
    return s.port61;
}

void SpeakerSetDivisor(PcSpeaker& s, uint16_t divisor) {
    s.divisor = divisor ? divisor : 65536;
    s.waveStart = s.time;
}

void SpeakerPortOut(PcSpeaker& s, uint16_t port, uint8_t value) {
    if (s.trace) s.trace->push_back({port, value});
    if (port == SpeakerGatePort) {
        SpeakerWritePort61(s, value);
    } else if (port == PitControlPort) {
        if ((value & 0xF0) == (PitChannel2SquareWave & 0xF0)) s.highByteNext = false;
    } else if (port == PitChannel2Port) {
        if (s.highByteNext) SpeakerSetDivisor(s, uint16_t(s.lowByte | value << 8));
        else s.lowByte = value;
        s.highByteNext = !s.highByteNext;
    }
}

void SpeakerBeep(PcSpeaker& s, int frequency, int milliseconds) {
    if (s.rate <= 0 || frequency <= 0 || milliseconds <= 0) return;
    uint32_t divisor = PitClock / uint32_t(frequency);
    s.beepDivisor = divisor ? divisor : 1;
    s.beepStart = s.time;
    s.beepEnd = s.time + uint64_t(milliseconds) * PitClock / 1000 * uint64_t(s.rate);
}

void SpeakerSetRate(PcSpeaker& s, int rate) {
    s.rate = rate > 0 ? rate : 0;
    s.time = s.waveStart = s.beepStart = s.beepEnd = 0;
    s.lastCone = s.filtered = 0;
    // A one-pole high-pass: alpha = 1 - 2 pi fc / rate.
    s.alpha = s.rate ? One - FilterCutoffTimesTwoPi * One / s.rate : 0;
}

void SpeakerRender(PcSpeaker& s, int32_t* acc, int n, int32_t scale) {
    if (s.rate <= 0 || n <= 0) return;
    if (Idle(s)) {
        s.time += uint64_t(n) * PitClock;
        return;
    }
    for (int j = 0; j < n; j++) {
        const int32_t cone = ConeShare(s, s.time) * ConeAmplitude / One;
        // Truncating division lets the filter settle at exactly 0.
        s.filtered = cone - s.lastCone + int32_t(int64_t(s.filtered) * s.alpha / One);
        s.lastCone = cone;
        acc[j] += s.filtered * scale;
        s.time += PitClock;
    }
}
