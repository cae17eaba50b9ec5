// SPDX-License-Identifier: GPL-3.0-or-later
// A band-limited sample-rate converter (libsoxr) from one chip's rate to the
// stream's. Created when the sound starts; while it runs it converts blocks
// into a caller's buffer. Its output is aligned in time with its input: the
// n-th output sample is the signal at n / output rate, and it holds back
// what it cannot compute yet (up to about 10 ms at these rates).
#pragma once

struct soxr;

struct Resampler {
    soxr* handle = nullptr;   // null with equal rates: samples pass through
    bool open = false;

    Resampler() = default;
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;
    ~Resampler();
};

// False when the library cannot make the converter.
bool OpenResampler(Resampler& r, double inputRate, double outputRate);
void CloseResampler(Resampler& r);
// Exchanges two converters with their histories.
void SwapResamplers(Resampler& a, Resampler& b);
// Converts the n samples of in; returns how many output samples it wrote
// (at most capacity; the caller gives room for n x output rate / input rate
// plus what was held back).
int Resample(Resampler& r, const float* in, int n, float* out, int capacity);
// Ends the input: writes what the converter held back (at most capacity
// samples) and returns how many. It takes no more input afterwards.
int DrainResampler(Resampler& r, float* out, int capacity);
