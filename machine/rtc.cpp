// SPDX-License-Identifier: GPL-3.0-or-later
// The RP5C01 clock: block 0 shows the local time, blocks 1-3 are battery-backed
// memory kept in CMOS.ROM.
#include "machine/rtc.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "machine/machine.h"
#include "machine/messages.h"
#include "platform/regular_file.h"
#include "platform/replacement_file.h"

namespace {

constexpr int RegistersPerBlock = 13;
constexpr uint8_t ModeRegister = 13;

// Both digits non-negative, also for a host clock set before 1980.
int Units(int n) { return ((n % 10) + 10) % 10; }
int Tens(int n) { return Units(n / 10); }

// A digit of the current local date and time, read afresh every time.
int TimeDigit(const Machine& m, int reg) {
    struct tm local;
    if (!ClockTime(m, local)) return 0;
    const int month = local.tm_mon + 1;
    const int years = local.tm_year + 1900 - 1980;
    switch (reg) {
        case 0: return Units(local.tm_sec);
        case 1: return Tens(local.tm_sec);
        case 2: return Units(local.tm_min);
        case 3: return Tens(local.tm_min);
        case 4: return Units(local.tm_hour);
        case 5: return Tens(local.tm_hour);
        case 6: return local.tm_wday + 1;   // 1 for Sunday
        case 7: return Units(local.tm_mday);
        case 8: return Tens(local.tm_mday);
        case 9: return Units(month);
        case 10: return Tens(month);
        case 11: return Units(years);
        default: return Tens(years);
    }
}

}  // namespace

bool ClockTime(const Machine& m, struct tm& out) {
    const ClockState& c = m.clock;
    const time_t emulated = c.ClockStart + time_t(c.FramesRun / uint64_t(m.options.ifreq > 0 ? m.options.ifreq : 50));
    const time_t now = c.TimeOverride ? c.TimeOverride : c.ClockStart ? emulated : std::time(nullptr);
    return localtime_r(&now, &out) != nullptr;
}

void WriteRtc(Machine& m, uint8_t reg, uint8_t value) {
    ClockState& clock = m.clock;
    reg &= 0x0F;
    if (reg == ModeRegister) {
        clock.RtcMode = value;
    } else if (reg < RegistersPerBlock) {
        const int block = clock.RtcMode & 3;
        clock.CmosMemory[RegistersPerBlock * block + reg] = value;
        if (block >= 2) clock.CmosChanged = true;
    }
}

uint8_t ReadRtc(Machine& m, uint8_t reg) {
    const ClockState& clock = m.clock;
    reg &= 0x0F;
    if (reg == ModeRegister) return clock.RtcMode | 0xF0;
    if (reg > ModeRegister) return 0xFF;
    const int block = clock.RtcMode & 3;
    if (block != 0) return clock.CmosMemory[RegistersPerBlock * block + reg] | 0xF0;
    return static_cast<uint8_t>(TimeDigit(m, reg) | 0xF0);
}

void SetCmosDefaults(Machine& m) {
    static constexpr uint8_t setup[] = {0x28, 0x50, 0x0F, 0x04, 0x04};   // block 2, registers 4-8
    std::memset(m.clock.CmosMemory, 0, CmosSize);
    std::memcpy(m.clock.CmosMemory + 30, setup, sizeof setup);
}

void LoadCmosRom(Machine& m) {
    std::string problem;
    FILE* file = OpenRegularFileToRead(m.RomFileNames[RomCmos].c_str(), problem);
    if (!file) {
        SetCmosDefaults(m);
        return;
    }
    Say(m, "Found CMOS.ROM: loading...");
    uint8_t memory[CmosSize];
    if (std::fread(memory, 1, CmosSize, file) == CmosSize) {
        std::memcpy(m.clock.CmosMemory, memory, CmosSize);
        Say(m, "OK\n");
    } else {
        Say(m, "FAILED\n");
        SetCmosDefaults(m);
    }
    std::fclose(file);
}

bool WriteCmosBack(Machine& m) {
    if (!m.clock.CmosChanged) return true;
    Say(m, "Writing CMOS.ROM...");
    std::string problem;
    const bool written =
        ReplaceFileContent(m.RomFileNames[RomCmos].c_str(), m.clock.CmosMemory, CmosSize, true, &problem);
    if (written) Say(m, "OK\n");
    else Say(m, "FAILED (%s)\n", problem.c_str());
    return written;
}
