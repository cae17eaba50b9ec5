// SPDX-License-Identifier: GPL-3.0-or-later
// Runs our cartridge roms/trap_caller on the C-BIOS MSX2 of the build: it
// calls the patched BIOS tape entries and disk ROM entries with the
// registers of each call, and the test gets back what every call returned.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/machine/machine_fixture.h"

struct Machine;

struct TrapCall {
    uint16_t entry;
    uint16_t af = 0, bc = 0, de = 0, hl = 0;
};

struct TrapResult {
    uint16_t af, bc, de, hl;
    uint8_t flagsAfterLdAI;   // bit 2: IFF2 as the entry left it
    uint8_t primarySlots, subslots;   // right after the call
    uint8_t A() const { return uint8_t(af >> 8); }
    uint8_t F() const { return uint8_t(af); }
    uint8_t B() const { return uint8_t(bc >> 8); }
    uint8_t C() const { return uint8_t(bc); }
    bool Carry() const { return af & 1; }
    bool Iff2() const { return flagsAfterLdAI & 0x04; }
};

struct TrapRun {
    std::vector<std::string> arguments;   // tavo options (images); the cartridge is added
    std::vector<TrapCall> calls;
    // Just before the calls run, and once they all returned.
    std::function<void(Machine&)> beforeCalls;
    std::function<void(Machine&)> afterCalls;
    // Filled by RunTrapCalls.
    std::vector<TrapResult> results;
    std::string output;
    bool finished = false;
};

// False when the C-BIOS ROMs or the test cartridge are missing.
bool TrapCallerAvailable();
void RunTrapCalls(TrapRun& run);

// A test of our programs on the C-BIOS machine of the build, with a scratch
// directory for its images; skipped where the ROMs or programs are missing.
class CbiosProgramTest : public testing::Test {
protected:
    void SetUp() override {
        if (!TrapCallerAvailable()) GTEST_SKIP() << "no C-BIOS ROMs or test programs";
    }
    machine_test::ScratchDir dir;
};

// The RAM of slot 3-2 as the mapper shows it at an address, whatever the
// slots show there now.
uint8_t& MapperRam(Machine& m, uint16_t address);

std::vector<uint8_t> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
