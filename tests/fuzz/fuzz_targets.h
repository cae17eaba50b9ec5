// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz targets: each takes one input as the outside world could hand it to
// the program and drives the path the program itself uses on it. A target
// returns false when an invariant broke (the fuzzer then stops on that input);
// memory faults are left to the sanitizers.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

using FuzzTargetFunction = bool (*)(const uint8_t* data, size_t size);

bool FuzzCartridge(const uint8_t* data, size_t size);
bool FuzzOptions(const uint8_t* data, size_t size);
bool FuzzDisk(const uint8_t* data, size_t size);
bool FuzzTape(const uint8_t* data, size_t size);
bool FuzzEnvironment(const uint8_t* data, size_t size);
bool FuzzMachine(const uint8_t* data, size_t size);
bool FuzzState(const uint8_t* data, size_t size);
bool FuzzReplay(const uint8_t* data, size_t size);
bool FuzzDos(const uint8_t* data, size_t size);

struct FuzzTarget {
    std::string_view name;   // also the folder of its seeds under tests/fuzz/corpus
    FuzzTargetFunction run;
};

constexpr std::array<FuzzTarget, 9> FuzzTargets = {{
    {"cartridge", FuzzCartridge},
    {"options", FuzzOptions},
    {"disk", FuzzDisk},
    {"tape", FuzzTape},
    {"environment", FuzzEnvironment},
    {"machine", FuzzMachine},
    {"state", FuzzState},
    {"replay", FuzzReplay},
    {"dos", FuzzDos},
}};
