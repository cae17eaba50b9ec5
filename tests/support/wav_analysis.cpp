// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/wav_analysis.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

uint32_t Le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = v << 8 | uint8_t(b[at + i]);
    return v;
}

size_t End(const WavFile& w, size_t from, size_t count) {
    return std::min(w.samples.size(), from + count);
}

}  // namespace

WavFile ReadWav(const std::string& path) {
    WavFile w;
    std::ifstream f(path, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (b.size() < 44 || b.compare(0, 4, "RIFF") || b.compare(8, 8, "WAVEfmt ")) return w;
    w.channels = int(Le(b, 22, 2));
    w.rate = int(Le(b, 24, 4));
    w.bits = int(Le(b, 34, 2));
    const size_t bytes = std::min<size_t>(Le(b, 40, 4), b.size() - 44);
    const size_t step = size_t(w.bits / 8);
    for (size_t at = 44; step && at + step <= 44 + bytes; at += step) {
        if (w.bits == 16) w.samples.push_back(double(int16_t(Le(b, at, 2))));
        else w.samples.push_back((double(uint8_t(b[at])) - 128.0) * 256.0);
    }
    w.ok = true;
    return w;
}

double Rms(const WavFile& w, size_t from, size_t count) {
    const size_t end = End(w, from, count);
    if (end <= from) return 0;
    double sum = 0;
    for (size_t i = from; i < end; i++) sum += w.samples[i] * w.samples[i];
    return std::sqrt(sum / double(end - from));
}

double PeakAbs(const WavFile& w, size_t from, size_t count) {
    double peak = 0;
    for (size_t i = from; i < End(w, from, count); i++) peak = std::max(peak, std::fabs(w.samples[i]));
    return peak;
}

double Magnitude(const WavFile& w, size_t from, size_t count, double hz) {
    const size_t end = End(w, from, count);
    if (end <= from + 1) return 0;
    const double n = double(end - from);
    double re = 0, im = 0;
    for (size_t i = from; i < end; i++) {
        const double t = double(i - from);
        const double window = 0.5 - 0.5 * std::cos(2 * M_PI * t / (n - 1));
        const double phase = 2 * M_PI * hz * t / w.rate;
        re += w.samples[i] * window * std::cos(phase);
        im -= w.samples[i] * window * std::sin(phase);
    }
    return 4 * std::sqrt(re * re + im * im) / n;   // a sine of amplitude A gives about A
}

double PeakFrequency(const WavFile& w, size_t from, size_t count, double low, double high,
                     double step) {
    double best = low, bestMagnitude = -1;
    for (double hz = low; hz <= high; hz += step) {
        const double m = Magnitude(w, from, count, hz);
        if (m > bestMagnitude) {
            bestMagnitude = m;
            best = hz;
        }
    }
    return best;
}

size_t Onset(const WavFile& w, double threshold, size_t from) {
    for (size_t i = from; i < w.samples.size(); i++)
        if (std::fabs(w.samples[i]) > threshold) return i;
    return w.samples.size();
}
