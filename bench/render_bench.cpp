// SPDX-License-Identifier: GPL-3.0-or-later
// Rendering speed: whole frames (one band of 192 lines, then the presentation
// into the 256 x 212 picture) per second in each text and pattern screen,
// with 32 16 x 16 sprites on screen, against the 20 ms of one real frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "machine/machine.h"
#include "video/display.h"
#include "video/palette.h"
#include "video/screen.h"
#include "video/vdp.h"

namespace {

struct ModeSetup {
    const char* name;
    uint8_t r0, r1;   // display on, 16 x 16 sprites
    uint8_t r3, r4;
};

constexpr ModeSetup Modes[] = {
    {"SCREEN 0 (40 columns)", 0x00, 0x52, 0x00, 0x00}, {"SCREEN 1", 0x00, 0x42, 0x80, 0x00},
    {"SCREEN 2", 0x02, 0x42, 0xFF, 0x03},              {"SCREEN 3", 0x00, 0x4A, 0x00, 0x00},
    {"SCREEN 4", 0x04, 0x42, 0xFF, 0x03},              {"SCREEN 0 (80 columns)", 0x04, 0x52, 0x27, 0x00},
};

void Register(Machine& m, int reg, uint8_t value) {
    VdpWriteControl(m, value);
    VdpWriteControl(m, uint8_t(0x80 | reg));
}

std::unique_ptr<Machine> MakeMachine(const ModeSetup& mode) {
    auto m = std::make_unique<Machine>();
    m->options.verbose = 0;
    m->options.vram = 8;
    m->options.video = 3;
    if (!AllocateVram(*m) || !AllocateScreenBuffer(*m)) return nullptr;
    VdpReset(*m);
    BuildGammaTable(*m);
    SetVideoMode(*m);
    Register(*m, 0, mode.r0);
    Register(*m, 1, mode.r1);
    Register(*m, 2, 0x06);   // names 1800h
    Register(*m, 3, mode.r3);
    Register(*m, 4, mode.r4);
    Register(*m, 5, 0x76);   // sprite attributes 3B00h (3A00h in SCREEN 4)
    Register(*m, 6, 0x07);   // sprite shapes 3800h
    Register(*m, 7, 0xF4);
    uint32_t seed = 1;
    for (uint32_t a = 0; a < 0x4000; a++) {
        seed = seed * 1103515245 + 12345;
        m->vdp.Vram[a] = uint8_t(seed >> 16);
    }
    // 32 sprites spread over the screen, none of them the terminator.
    for (int i = 0; i < 32; i++) {
        uint8_t* attribute = m->vdp.Vram + m->vdp.SprTab + 4 * i;
        attribute[0] = uint8_t(i * 6);
        attribute[1] = uint8_t(i * 7);
        attribute[2] = uint8_t(i * 4);
        attribute[3] = uint8_t(1 + i % 15);
    }
    return m;
}

// The fastest of several batches: the machine is shared, and the other
// batches measure the neighbours rather than the renderer.
double MicrosecondsPerFrame(Machine& m) {
    constexpr int Batches = 20;
    constexpr int FramesPerBatch = 500;
    double best = 1e30;
    for (int batch = 0; batch < Batches; batch++) {
        auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < FramesPerBatch; frame++) {
            m.vdp.FrameFlag = true;
            InvalidatePicture(m);   // drawn as a changed frame is
            RefreshScreen(m, 0, 191);
        }
        std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count() / FramesPerBatch);
    }
    return best;
}

}  // namespace

int main() {
    constexpr double FrameBudgetMicroseconds = 20000.0;
    std::printf("%-24s %12s %14s %10s\n", "screen", "frames/s", "us per frame", "of 20 ms");
    for (const ModeSetup& mode : Modes) {
        auto m = MakeMachine(mode);
        if (!m) return 1;
        double perFrame = MicrosecondsPerFrame(*m);
        std::printf("%-24s %12.0f %14.1f %9.2f%%\n", mode.name, 1e6 / perFrame, perFrame,
                    100.0 * perFrame / FrameBudgetMicroseconds);
    }
    return 0;
}
