// SPDX-License-Identifier: GPL-3.0-or-later
// A machine with VRAM and a VDP in its power-on state, and port helpers.
#pragma once
#include <memory>

#include "machine/machine.h"
#include "video/vdp.h"

inline std::unique_ptr<Machine> MakeVdpMachine(int vramPages = 8) {
    auto m = std::make_unique<Machine>();
    m->options.verbose = 0;
    m->options.vram = vramPages;
    if (!AllocateVram(*m)) return nullptr;
    VdpReset(*m);
    return m;
}

// Register write through the port 99h pair, as the BIOS does it.
inline void WriteReg(Machine& m, int reg, uint8_t value) {
    VdpWriteControl(m, value);
    VdpWriteControl(m, uint8_t(0x80 | reg));
}

inline void SetReadAddress(Machine& m, uint16_t address) {
    VdpWriteControl(m, uint8_t(address));
    VdpWriteControl(m, uint8_t((address >> 8) & 0x3F));
}

inline void SetWriteAddress(Machine& m, uint16_t address) {
    VdpWriteControl(m, uint8_t(address));
    VdpWriteControl(m, uint8_t(0x40 | ((address >> 8) & 0x3F)));
}

inline uint8_t ReadStatusRegister(Machine& m, int reg) {
    WriteReg(m, 15, uint8_t(reg));
    return VdpReadStatus(m);
}

// Screen modes by their R#0 and R#1 values (display on, IE0 clear).
struct ModeRegisters {
    int screenMode;
    uint8_t r0, r1;
};
inline constexpr ModeRegisters ModeRegisterValues[] = {
    {0, 0x00, 0x50}, {1, 0x00, 0x40}, {2, 0x02, 0x40}, {3, 0x00, 0x48}, {4, 0x04, 0x40},
    {5, 0x06, 0x40}, {6, 0x08, 0x40}, {7, 0x0A, 0x40}, {8, 0x0E, 0x40}, {9, 0x04, 0x50},
};

inline void SetScreenMode(Machine& m, int mode) {
    WriteReg(m, 0, ModeRegisterValues[mode].r0);
    WriteReg(m, 1, ModeRegisterValues[mode].r1);
}
