// SPDX-License-Identifier: GPL-3.0-or-later
// The sound log: every sound-chip register write as a two-byte record, with
// the frames between writes as delay records, so that the file replays the
// soundtrack. Time is counted in frame interrupts (the VDP's VBlankCount).
#pragma once
#include <cstdint>

struct Machine;

// Record codes: PSG registers are their own number; SCC registers 00h-8Fh
// and YM2413 registers 00h-3Fh are offset.
constexpr uint8_t LogSccBase = 16, LogFmBase = 160;
constexpr uint8_t LogDelay = 0xFE, LogOneFrame = 0xFF;

// Writes the frames that passed since the last record, then the record.
void LogRecord(Machine& m, uint8_t code, uint8_t value);
