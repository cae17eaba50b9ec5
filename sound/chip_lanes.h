// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's lanes as a loaded state needs them. The SCC's lane joins the
// engine when the program first writes the SCC, always as the last lane; a
// state brings it along or takes it away.
//
// A load changes nothing of the running machine unless it can finish: the
// resamplers of the lanes the state may have are made first, the load then
// sets the SCC's lane without touching a resampler, and at its end every
// lane takes its new resampler (the old ones' history belongs to the sound
// before the load).
#pragma once

#include "sound/chip_engine.h"
#include "sound/resampler.h"

struct Machine;

struct LaneResamplers {
    Resampler lanes[MaxChipLanes];
};

// A resampler for each lane the engine has without the SCC's, and one for
// the SCC's lane after them; false when one cannot be made.
bool PrepareLaneResamplers(Machine& m, LaneResamplers& prepared);
// The SCC's lane there or not, its resampler still to come.
void SetSccLane(Machine& m, bool present);
// Every lane takes its prepared resampler.
void AdoptLaneResamplers(Machine& m, LaneResamplers& prepared);

// Every lane's converter gives what it holds back into the lane's queue and
// is replaced by a new one, as a load replaces them: a saved machine and the
// machine it was saved from then continue from the same converters. False
// (the old converters kept) when a new one cannot be made.
bool RenewLaneResamplers(Machine& m);

void AttachSccLane(Machine& m);
// A lane joining for a load, which gives it its fields and its resampler.
int AddLoadedChipLane(Machine& m, const ChipSynth& synth, float level);
// The last lane leaves the engine.
void RemoveLastChipLane(Machine& m);
