// SPDX-License-Identifier: GPL-3.0-or-later
// Where a back-end sends the YM2413 (its FmRoute): 0 nowhere, 1 the OPL,
// 2 the MIDI synthesiser, 3 melody on the OPL and the rhythm on both; 4 the
// chip itself, which only the chip engine makes (the PC cards' back-ends
// play -fmpac 4 on the OPL). The targets' sound joins the stream once they
// are started.
#pragma once
#include <cstdint>

struct Machine;

enum FmRouteKind { FmOff = 0, FmOnOpl = 1, FmOnMidi = 2, FmSplit = 3, FmOnChip = 4 };
// The Init flag of -fmpac 4, beside the OPL bit that the cards' back-ends take.
constexpr int FmChipFlag = 8;

// The route from the Init flags' bits 1 and 2 (the -fmpac option).
int FmRouteFromFlags(int flags);
// Starts the route's targets, their sound joining the stream at its rate;
// returns the route, or 0 when a start failed.
int StartFmRoute(Machine& m, int route);
// Starts only the route's mappings (the MIDI synthesiser at midiRate): where
// their sound goes is the caller's to say.
int StartFmMappings(Machine& m, int route, int midiRate);
void WriteFmRoute(Machine& m, int route, uint8_t reg, uint8_t value);
void StopFmRoute(Machine& m, int route);
// Pause and mute: nothing may keep sounding on the synthesiser.
void SilenceFmRoute(Machine& m, int route);
