// SPDX-License-Identifier: GPL-3.0-or-later
// The CPU transfers: LMMC and HMMC take their pixels or bytes one by one from
// R#44 writes, LMCM hands its pixels out one by one through S#7 reads. While
// one runs, S#2 CE stays set and TR is low while the engine is busy with a
// byte or pixel; the last pixel of the last line ends it once it is done. A
// program that does not wait for TR still has every byte taken.
//
// NY = 0 transfers every line down to the end of the VRAM (up to line 0 with
// DIY), as HMMV does with NY = 0; a start line beyond the VRAM lines gives an
// empty transfer that ends at once. So every transfer ends after a bounded
// number of steps, and its line address always wraps inside the VRAM.
#include <algorithm>

#include "machine/machine.h"
#include "video/vdp_command_set.h"

namespace {

CommandCanvas TransferCanvas(Vdp& v) {
    return CommandCanvas{v.Vram, v.CommandMask, &v.transfer.geometry};
}

// After each pixel or byte: the next position, the next line, or the end.
void AdvanceTransfer(Vdp& v) {
    TransferState& t = v.transfer;
    if (t.count > 0) {
        t.x += t.xStep;
        return;
    }
    if (--t.lines <= 0) {
        t.command = 0;   // CE falls when the engine has done this last step
        return;
    }
    t.x = t.xStart;
    t.count = t.countStart;
    t.line = (t.line + uint32_t(t.lineStep)) & v.CommandMask;
}

int TransferLines(int ny, int y, int dirY, const CommandGeometry& g) {
    const int room = dirY < 0 ? y + 1 : g.lines - y;
    return ny == 0 ? room : std::min(ny, room);
}

}  // namespace

int StartTransfer(Machine& m, const CommandRegisters& r) {
    Vdp& v = m.vdp;
    const CommandGeometry& g = GeometryOf(v);
    TransferState& t = v.transfer;
    const int kind = r.cmd & 0xF0;
    const bool toCpu = kind == TransferLmcm;
    int x = toCpu ? r.sx : r.dx;
    const int y = toCpu ? r.sy : r.dy;
    int nx = r.nx;

    t = TransferState{};
    t.command = kind;
    t.geometry = g;
    t.opaque = !r.Transparent();
    t.operation = kind == TransferLmmc ? (r.cmd & 0x07) : 0;
    t.xStep = (kind == TransferHmmc ? g.pixelsPerByte : 1) * r.dirX;
    if (nx == 0) {
        nx = g.width;
        x = t.xStep < 0 ? g.width - 1 : 0;
    }
    t.line = (uint32_t(y) << g.lineShift) & v.CommandMask;
    t.lineStep = r.dirY * g.bytesPerLine;
    t.x = t.xStart = x;
    t.count = t.countStart = nx;
    t.lines = TransferLines(r.ny, y, r.dirY, g);
    if (t.lines <= 0) {
        StopCommand(v);
        return 0;
    }
    // The byte already in R#44 is the first one transferred; LMCM first
    // fetches its first pixel.
    if (toCpu) TimeTransferStep(v, kind >> 4);
    else VDPOut(m, 44, v.VdpRegs[44]);
    return 0;
}

void CommandWriteStep(Machine& m, uint8_t value) {
    Vdp& v = m.vdp;
    TransferState& t = v.transfer;
    if (!v.Vram) return;
    const int speed = t.command >> 4;
    const CommandCanvas c = TransferCanvas(v);
    const uint32_t address = c.AddressInLine(t.line, t.x);
    if (t.command == TransferLmmc) {
        const int op = t.operation | (t.opaque ? 0 : TransparentBit);
        PlotAt(c, address, t.x, uint8_t(value & t.geometry.pixelMask), op);
        t.count -= 1;
    } else if (t.command == TransferHmmc) {
        v.Vram[address] = value;
        t.count -= t.geometry.pixelsPerByte;
    } else {
        return;
    }
    if (v.vramWatch) [[unlikely]] v.vramWatch->Written(v.vramWatch->context, address, v.Vram[address]);
    AdvanceTransfer(v);
    TimeTransferStep(v, speed);
}

uint8_t CommandReadStep(Machine& m) {
    Vdp& v = m.vdp;
    TransferState& t = v.transfer;
    if (t.command != TransferLmcm || !v.Vram) return v.VdpStatus[7];
    const CommandCanvas c = TransferCanvas(v);
    const uint8_t pixel = c.ReadAt(c.AddressInLine(t.line, t.x), t.x);
    v.VdpStatus[7] = pixel;
    v.VdpRegs[44] = pixel;
    t.count -= 1;
    AdvanceTransfer(v);
    TimeTransferStep(v, TransferLmcm >> 4);
    return pixel;
}
