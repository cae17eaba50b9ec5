// SPDX-License-Identifier: GPL-3.0-or-later
// The whole machine as one payload of sections, and its way back in.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "state/start_options.h"

struct Machine;

// The payload of a state (uncompressed, without the file's header).
std::vector<uint8_t> SaveMachineState(Machine& m);
// Checks the payload against the machine (its build, its media, every
// field's range) and only then loads it, so that a state that is refused
// leaves the machine as it was; `error` says why.
bool LoadMachineState(Machine& m, const uint8_t* data, size_t size, std::string& error);
// Only the start options of a payload: what a new run builds its machine from.
bool ReadStartOptions(const uint8_t* data, size_t size, StartOptions& options, std::string& error);
