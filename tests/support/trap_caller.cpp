// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/trap_caller.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/host.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "tests/support/machine_run.h"

namespace {

constexpr uint16_t StatusAddress = 0x8000;
constexpr uint16_t GoAddress = 0x8004;
constexpr uint16_t RequestAddress = 0x8010;
constexpr uint16_t ResultAddress = 0x8800;
constexpr int RecordSize = 16;
constexpr int FrameLimit = 600;
constexpr uint8_t QuitKey = 0x44;

std::string CallerRom() {
    return std::string(TAVO_TEST_ROM_DIR) + "/trap_caller.rom";
}

bool RamHolds(Machine& m, uint16_t address, const char* text) {
    for (size_t i = 0; i < std::strlen(text); i++)
        if (MapperRam(m, uint16_t(address + i)) != uint8_t(text[i])) return false;
    return true;
}

void PutWord(Machine& m, uint16_t address, uint16_t value) {
    MapperRam(m, address) = uint8_t(value);
    MapperRam(m, uint16_t(address + 1)) = uint8_t(value >> 8);
}

uint16_t Word(Machine& m, uint16_t address) {
    return uint16_t(MapperRam(m, address) | MapperRam(m, uint16_t(address + 1)) << 8);
}

void PostCalls(Machine& m, const TrapRun& run) {
    uint16_t at = RequestAddress;
    for (const TrapCall& call : run.calls) {
        MapperRam(m, at) = 1;
        PutWord(m, uint16_t(at + 2), call.entry);
        PutWord(m, uint16_t(at + 4), call.af);
        PutWord(m, uint16_t(at + 6), call.bc);
        PutWord(m, uint16_t(at + 8), call.de);
        PutWord(m, uint16_t(at + 10), call.hl);
        at = uint16_t(at + RecordSize);
    }
    MapperRam(m, at) = 0;
    MapperRam(m, GoAddress) = 'G';
    MapperRam(m, GoAddress + 1) = 'O';
}

void CollectResults(Machine& m, TrapRun& run) {
    uint16_t at = ResultAddress;
    for (size_t i = 0; i < run.calls.size(); i++, at = uint16_t(at + RecordSize)) {
        run.results.push_back({Word(m, at), Word(m, uint16_t(at + 2)), Word(m, uint16_t(at + 4)),
                               Word(m, uint16_t(at + 6)), MapperRam(m, uint16_t(at + 8)),
                               MapperRam(m, uint16_t(at + 10)), MapperRam(m, uint16_t(at + 11))});
    }
}

}  // namespace

bool TrapCallerAvailable() {
    return HaveCbiosRoms() && std::filesystem::exists(CallerRom());
}

uint8_t& MapperRam(Machine& m, uint16_t address) {
    const MemoryState& mem = m.memory;
    int block = mem.MapperRegisters[address >> 14] & mem.RamMask;
    return mem.RamBlocks[block][address & 0x3FFF];
}

void RunTrapCalls(TrapRun& run) {
    ASSERT_LE(run.calls.size(), size_t(120));
    MachineRun machine;
    machine.arguments = run.arguments;
    machine.arguments.push_back(CallerRom());
    machine.frames = FrameLimit;
    bool posted = false;
    machine.atFrame = [&](Machine& m, int) {
        if (run.finished) return;
        if (!posted && RamHolds(m, StatusAddress, "TRAP")) {
            if (run.beforeCalls) run.beforeCalls(m);
            PostCalls(m, run);
            posted = true;
        } else if (posted && RamHolds(m, StatusAddress, "DONE")) {
            CollectResults(m, run);
            if (run.afterCalls) run.afterCalls(m);
            run.finished = true;
            KeyboardEvent(m, QuitKey);
        }
    };
    RunMachine(machine);
    run.output = machine.output;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
