// SPDX-License-Identifier: GPL-3.0-or-later
// A VDP in a given screen mode with the sprite tables at known places.
#pragma once
#include <algorithm>
#include <memory>
#include <vector>

#include "vdp_fixture.h"

constexpr uint8_t SolidPattern = 16;   // 32 bytes of FFh: a full 8 x 8 or 16 x 16 shape

struct SpriteMachine {
    std::unique_ptr<Machine> m;

    explicit SpriteMachine(int mode, int vramPages = 8) : m(MakeVdpMachine(vramPages)) {
        SetScreenMode(*m, mode);
        WriteReg(*m, 5, 0x3F);   // 1F80h (sprite mode 1) or 1E00h (sprite mode 2)
        WriteReg(*m, 6, 0x07);   // 3800h
        SetPattern(SolidPattern, std::vector<uint8_t>(32, 0xFF));
        // Every entry starts as the end of the list.
        for (int i = 0; i < 32; ++i) m->vdp.Vram[m->vdp.SprTab + i * 4] = mode >= 4 ? 216 : 208;
    }

    void SetPattern(int number, const std::vector<uint8_t>& bytes) {
        std::copy(bytes.begin(), bytes.end(), m->vdp.Vram + m->vdp.SprGen + number * 8);
    }

    // Attribute entry i, and in sprite mode 2 the same colour on all 16 rows.
    void Put(int i, uint8_t y, uint8_t x, uint8_t pattern, uint8_t colour) {
        uint8_t* attribute = m->vdp.Vram + m->vdp.SprTab + i * 4;
        attribute[0] = y;
        attribute[1] = x;
        attribute[2] = pattern;
        attribute[3] = colour;
        if (m->vdp.ScreenMode >= 4) std::fill_n(m->vdp.Vram + m->vdp.SprTab - 0x200 + i * 16, 16, colour);
    }
};
