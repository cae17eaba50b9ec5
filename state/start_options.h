// SPDX-License-Identifier: GPL-3.0-or-later
// The options that shape the machine, as a state or a replay stores them, so
// that another run can build the same machine: model, memory, timing,
// cartridges and their mapper types, disks, tape, sound and joystick. Files
// are named by their absolute path.
#pragma once
#include <cstdint>
#include <string>

#include "state/state_archive.h"

struct EmuOptions;
struct Machine;

struct StartOptions {
    uint8_t model = 1;
    int ram = 0, vram = 0, ifreq = 50, cpuspeed = 100;
    int adjust = 0, linedelay = 3, sprite = 0, palette = 0;
    uint8_t romType[2] = {};
    std::string cartridge[2];   // empty: none
    std::string disk[2];
    std::string tape;
    uint8_t painter = 0;
    int joystick = 1, swapbuttons = 0;
    int sound = 255, scc = 1, fmpac = 0, stereo = 0;
    uint8_t volume = 10;
    int reverb = 7, chorus = 0, soundquality = 3;
    int speakerchannels[11] = {};
};

void Serialize(StateArchive& a, StartOptions& o);

// The options of a running machine: the media it holds now, not those it started with.
StartOptions StartOptionsOf(const Machine& m);
// Puts the stored options into an options record before the machine starts;
// the strings stay in `o`, which must outlive the run.
void ApplyStartOptions(const StartOptions& o, EmuOptions& options);
// Where two sets of options build different machines: a line for the user,
// or empty when they build the same one.
std::string MachineDifference(const StartOptions& stored, const StartOptions& running);
