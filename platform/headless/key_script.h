// SPDX-License-Identifier: GPL-3.0-or-later
// The automation runner's scripted keys. A stroke's keys stay down until the
// program has read their keyboard rows (and for at least holdFrames frames);
// a typed character then stays up until the program has read those rows
// again, so that the next character is a new key press to it. Whatever the
// BIOS and the processor speed, no character is lost or doubled. Each wait
// ends after ReadWaitLimit frames, so a program that never reads the keyboard
// cannot stall the script.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct Machine;

constexpr uint32_t ReadWaitLimit = 100;

struct KeyStroke {
    uint32_t frame = 0;        // pressed at this frame at the earliest
    uint32_t holdFrames = 0;   // held at least this many frames
    std::vector<uint8_t> press, release;   // set 1 bytes, E0 prefixes included
};

struct KeyScript {
    std::vector<KeyStroke> typed;     // one after the other, in frame order
    std::vector<KeyStroke> pressed;   // each on its own
};

enum class StrokePhase : uint8_t { Waiting, Held, Releasing, Done };

struct StrokeProgress {
    StrokePhase phase = StrokePhase::Waiting;
    uint32_t since = 0;        // frame of the last press or release
    uint16_t rows = 0;         // the keyboard rows of the stroke's keys
    uint32_t reads[16] = {};   // their read counts at that frame
};

struct KeyScriptRun {
    size_t nextTyped = 0;
    StrokeProgress typed;
    std::vector<StrokeProgress> pressed;
};

// Once per frame, at the frame interrupt: presses and releases the keys whose
// time has come.
void StepKeyScript(const KeyScript& script, KeyScriptRun& run, Machine& m, uint32_t frame);
