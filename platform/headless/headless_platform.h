// SPDX-License-Identifier: GPL-3.0-or-later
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
    // The last presented frame: indexed with its palette, or in true colour
    // (0xRRGGBB) when trueColourFrame is set.
    std::vector<uint8_t> frame;
    std::vector<uint32_t> trueColour;
    bool trueColourFrame = false;
    int frameWidth = 0, frameHeight = 0;
    PaletteEntry palette[256] = {};
    int framesPresented = 0;
    PcSoundDevices devices;
    // The joystick: plugged in or not, and its JoyUp ... bits (automation.h).
    bool joystickPlugged = false;
    uint8_t joystickHeld = 0;
    // Sound output, kept when a WAV file is wanted: mono samples as the sound
    // card plays them.
    bool keepAudio = false;
    int audioRate = 0, audioBits = 16;
    std::vector<uint8_t> audio;
};

// Sets up host.platform to call into host.
void InitHeadlessHost(HeadlessHost& host);

// Writes mono samples (8-bit unsigned or 16-bit little-endian signed) as a
// PCM WAV file.
bool WriteWav(const std::string& path, const std::vector<uint8_t>& samples, int rate, int bits,
              std::string& problem);
