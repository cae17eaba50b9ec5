// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/resampler.h"

#include <soxr.h>

#include <algorithm>
#include <utility>

Resampler::~Resampler() {
    CloseResampler(*this);
}

bool OpenResampler(Resampler& r, double inputRate, double outputRate) {
    CloseResampler(r);
    r.open = true;
    if (inputRate == outputRate) return true;
    // The low-quality recipe still stops aliases below -100 dB; its shorter
    // filter holds back the least (under 10 ms).
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_LQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    r.handle = soxr_create(inputRate, outputRate, 1, &error, &io, &quality, &runtime);
    r.open = r.handle && !error;
    return r.open;
}

void CloseResampler(Resampler& r) {
    if (r.handle) soxr_delete(r.handle);
    r.handle = nullptr;
    r.open = false;
}

void SwapResamplers(Resampler& a, Resampler& b) {
    std::swap(a.handle, b.handle);
    std::swap(a.open, b.open);
}

int Resample(Resampler& r, const float* in, int n, float* out, int capacity) {
    if (!r.open || n <= 0) return 0;
    if (!r.handle) {
        const int count = std::min(n, capacity);
        std::copy(in, in + count, out);
        return count;
    }
    int written = 0;
    while (n > 0 && written < capacity) {
        size_t used = 0, made = 0;
        if (soxr_process(r.handle, in, size_t(n), &used, out + written, size_t(capacity - written), &made))
            break;
        in += used;
        n -= int(used);
        written += int(made);
        if (used == 0 && made == 0) break;
    }
    return written;
}

int DrainResampler(Resampler& r, float* out, int capacity) {
    if (!r.handle) return 0;
    int written = 0;
    while (written < capacity) {
        size_t made = 0;
        if (soxr_process(r.handle, nullptr, 0, nullptr, out + written, size_t(capacity - written), &made) || !made)
            break;
        written += int(made);
    }
    return written;
}
