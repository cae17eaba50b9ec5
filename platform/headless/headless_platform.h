// The headless host: no window, no audio device. Time advances only when the
// emulation waits for it, so the same inputs always give the same frames and
// the same audio bytes.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"

struct HeadlessHost {
    Platform platform;
    uint64_t clock = 0;
    std::deque<uint8_t> scanCodes;     // delivered at the next ReadScanCodes
    // What the built-in menu reads. Scripted: these characters, then the end
    // of the input; otherwise standard input.
    bool consoleScripted = false;
    std::deque<char> console;
    // The last presented frame.
    std::vector<uint8_t> frame;
    int frameWidth = 0, frameHeight = 0;
    PaletteEntry palette[256] = {};
    int framesPresented = 0;
    // Sound output, kept when a WAV file is wanted.
    bool keepAudio = false;
    std::vector<int16_t> audio;        // interleaved stereo
};

// Sets up host.platform to call into host.
void InitHeadlessHost(HeadlessHost& host);

// Writes interleaved 16-bit stereo samples as a PCM WAV file.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRate);
