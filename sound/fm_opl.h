// SPDX-License-Identifier: GPL-3.0-or-later
// The FM-PAC's YM2413 played on the OPL2/OPL3 at 388h: every YM2413 register
// write becomes OPL register writes at once. The fixed instruments become OPL
// patches from a table, the volumes total levels, the rhythm section the
// OPL's own; a cache of the OPL registers spares writes that change nothing.
#pragma once
#include <cstdint>

struct Machine;

constexpr int FmChannels = 9;
constexpr int OplIndexes = 11;     // channels 0-8, and rhythm operators 7-10
constexpr int PatchBytes = 11;

struct FmOplState {
    bool started = false;
    bool opl3 = true;              // try the OPL3 first
    bool cacheActive = false;
    bool rhythm = false;
    uint8_t shadow[64] = {};
    uint8_t cache[512] = {};
    int instrument[FmChannels] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    uint8_t baseModulator[OplIndexes] = {};
    uint8_t baseCarrier[OplIndexes] = {};
};

// Finds the chip and resets it and the YM2413 picture; false: no chip.
bool FmOplStart(Machine& m);
void FmOplWrite(Machine& m, uint8_t reg, uint8_t value);
// Every operator silenced, every key off; the chip found again as at start.
void FmOplStop(Machine& m);
