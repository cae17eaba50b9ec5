// SPDX-License-Identifier: GPL-3.0-or-later
// A second, plain model of the V9938 drawing commands, written from the
// hardware rules pixel by pixel (no byte-wise shortcuts), that runs the
// drawing scripts of roms/vdp_draw.asm and tells what picture they give.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class VdpCommandModel {
public:
    explicit VdpCommandModel(int screenMode);

    // Runs a script of the test program from its first operation to its end.
    void RunScript(const uint8_t* script, size_t size);

    // The colour of pixel x of line y (page 0): a colour number in SCREEN
    // 5-7, a GGGRRRBB byte in SCREEN 8.
    int Pixel(int x, int y) const;
    int Width() const { return width_; }
    // A palette entry as levels 0-7.
    const uint8_t* Palette(int colour) const { return palette_[colour & 15]; }

private:
    struct Regs {
        int sx, sy, dx, dy, nx, ny;
        int clr, arg, cmd;
    };

    // Pixels, addressed as the VDP does: line * bytes per line + x / pixels
    // per byte, wrapping at the end of the 128 KB.
    int Get(int x, int y) const;
    void Set(int x, int y, int colour);
    void Plot(int x, int y, int source, int operation);   // logical op and T

    void Execute(const Regs& r);
    void Search(const Regs& r);
    void Line(const Regs& r);
    void FillLogical(const Regs& r);
    void FillFast(const Regs& r);
    void CopyRows(const Regs& r, bool logical, bool vertical);
    void StartTransfer(const Regs& r);
    void TransferStep();
    void TransferWrite(int value);
    int TransferRead();
    int Limit(int ny, int sy, int dy, bool up) const;

    int mode_, perByte_, mask_, width_, lines_, bytesPerLine_;
    std::vector<uint8_t> vram_;
    uint8_t regs_[64] = {};
    uint8_t status_[16] = {};
    uint8_t palette_[16][3] = {};

    struct Transfer {
        int kind = 0;   // A0h, B0h, F0h, or 0 when none runs
        int operation = 0;
        int x = 0, xStart = 0, xStep = 0;
        int y = 0, yStep = 0;
        int left = 0, perLine = 0, lines = 0;
    } transfer_;
};
