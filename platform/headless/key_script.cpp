// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/headless/key_script.h"

#include <algorithm>

#include "host/host.h"
#include "machine/machine.h"

namespace {

void Feed(Machine& m, const std::vector<uint8_t>& codes, StrokeProgress& p, uint32_t frame) {
    for (uint8_t code : codes) KeyboardEvent(m, code);
    p.since = frame;
    std::copy(std::begin(m.host.KeyRowReads), std::end(m.host.KeyRowReads), p.reads);
}

// Every row of the stroke has been read since its last press or release, or
// the program has kept it waiting too long.
bool RowsRead(const Machine& m, const StrokeProgress& p, uint32_t frame) {
    if (frame - p.since >= ReadWaitLimit) return true;
    for (int r = 0; r < 16; r++)
        if ((p.rows >> r & 1) && m.host.KeyRowReads[r] == p.reads[r]) return false;
    return true;
}

// Moves one stroke on by a frame; true once it is done.
bool StepStroke(Machine& m, const KeyStroke& s, StrokeProgress& p, uint32_t frame,
                bool waitForRelease) {
    switch (p.phase) {
    case StrokePhase::Waiting:
        if (frame < s.frame) return false;
        p.rows = MatrixRowsOf(s.press);
        Feed(m, s.press, p, frame);
        p.phase = StrokePhase::Held;
        return false;
    case StrokePhase::Held:
        if (frame - p.since < s.holdFrames || !RowsRead(m, p, frame)) return false;
        Feed(m, s.release, p, frame);
        p.phase = waitForRelease ? StrokePhase::Releasing : StrokePhase::Done;
        return !waitForRelease;
    case StrokePhase::Releasing:
        if (!RowsRead(m, p, frame)) return false;
        p.phase = StrokePhase::Done;
        return true;
    case StrokePhase::Done:
        return true;
    }
    return true;
}

}  // namespace

void StepKeyScript(const KeyScript& script, KeyScriptRun& run, Machine& m, uint32_t frame) {
    run.pressed.resize(script.pressed.size());
    for (size_t i = 0; i < script.pressed.size(); i++)
        StepStroke(m, script.pressed[i], run.pressed[i], frame, false);
    // A character that is done lets the next one start in the same frame.
    while (run.nextTyped < script.typed.size() &&
           StepStroke(m, script.typed[run.nextTyped], run.typed, frame, true)) {
        run.nextTyped++;
        run.typed = StrokeProgress{};
    }
}
