// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the mono WAV files that tavo-headless writes, and the few measures
// the sound tests take of them: level, spectrum and spectral peak.
#pragma once
#include <string>
#include <vector>

struct WavFile {
    bool ok = false;
    int rate = 0;
    int bits = 0;
    int channels = 0;
    std::vector<double> samples;   // 16-bit steps; 8-bit samples scaled up
};

WavFile ReadWav(const std::string& path);

// Over samples [from, from + count) of the file:
double Rms(const WavFile& w, size_t from, size_t count);
double PeakAbs(const WavFile& w, size_t from, size_t count);
// The amplitude of one frequency (Hann-windowed DFT bin at any frequency).
double Magnitude(const WavFile& w, size_t from, size_t count, double hz);
// The strongest frequency between low and high, searched in steps of step Hz.
double PeakFrequency(const WavFile& w, size_t from, size_t count, double low, double high,
                     double step);
// The first sample whose magnitude exceeds threshold, or the file's length.
size_t Onset(const WavFile& w, double threshold, size_t from = 0);
