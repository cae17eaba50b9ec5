// SPDX-License-Identifier: GPL-3.0-or-later
#include "vdp_command_model.h"

#include <algorithm>

namespace {

constexpr long VramBytes = 0x20000;

long FloorDiv(long a, long b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

long Wrap(long address) {
    return ((address % VramBytes) + VramBytes) % VramBytes;
}

}  // namespace

VdpCommandModel::VdpCommandModel(int screenMode) : mode_(screenMode), vram_(VramBytes, 0) {
    perByte_ = mode_ == 6 ? 4 : mode_ == 8 ? 1 : 2;
    mask_ = mode_ == 6 ? 3 : mode_ == 8 ? 255 : 15;
    width_ = (mode_ == 6 || mode_ == 7) ? 512 : 256;
    lines_ = mode_ <= 6 ? 1024 : 512;
    bytesPerLine_ = mode_ <= 6 ? 128 : 256;
}

int VdpCommandModel::Get(int x, int y) const {
    const long address = Wrap(long(y) * bytesPerLine_ + FloorDiv(x, perByte_));
    const int index = int(x - FloorDiv(x, perByte_) * perByte_);
    const int bits = 8 / perByte_;
    return (vram_[address] >> ((perByte_ - 1 - index) * bits)) & mask_;
}

void VdpCommandModel::Set(int x, int y, int colour) {
    const long address = Wrap(long(y) * bytesPerLine_ + FloorDiv(x, perByte_));
    const int index = int(x - FloorDiv(x, perByte_) * perByte_);
    const int shift = (perByte_ - 1 - index) * (8 / perByte_);
    vram_[address] = uint8_t((vram_[address] & ~(mask_ << shift)) | ((colour & mask_) << shift));
}

void VdpCommandModel::Plot(int x, int y, int source, int operation) {
    if ((operation & 8) && source == 0) return;
    const int destination = Get(x, y);
    switch (operation & 7) {
    case 0: Set(x, y, source); break;
    case 1: Set(x, y, source & destination); break;
    case 2: Set(x, y, source | destination); break;
    case 3: Set(x, y, source ^ destination); break;
    case 4: Set(x, y, ~source & mask_); break;
    default: break;
    }
}

int VdpCommandModel::Pixel(int x, int y) const {
    return Get(x, y);
}

void VdpCommandModel::RunScript(const uint8_t* s, size_t size) {
    size_t i = 0;
    auto next = [&]() { return i < size ? s[i++] : 0; };
    auto word = [&]() { int lo = next(); return lo | next() << 8; };
    while (i < size) {
        const int op = next();
        if (op == 0) return;
        if (op == 1) {
            const int reg = next();
            regs_[reg] = uint8_t(next());
        } else if (op == 2 || op == 3) {
            Regs r{};
            r.sx = word() & 511;
            r.sy = word() & 1023;
            r.dx = word() & 511;
            r.dy = word() & 1023;
            r.nx = word() & 511;
            r.ny = word() & 1023;
            r.clr = next();
            r.arg = next();
            r.cmd = next();
            regs_[44] = uint8_t(r.clr);
            Execute(r);
        } else if (op == 4) {
            const int n = next();
            for (int k = 0; k < n; ++k) {
                const int value = next();
                if (status_[2] & 0x01) TransferWrite(value);
            }
        } else if (op == 5) {
            const int n = next();
            const int line = next();
            const int offset = next();
            for (int k = 0; k < n; ++k) vram_[Wrap(long(line) * bytesPerLine_ + offset + k)] = uint8_t(TransferRead());
        } else if (op == 6) {
            const int reg = next();
            const int mask = next();
            const int line = next();
            const int offset = next();
            vram_[Wrap(long(line) * bytesPerLine_ + offset)] = uint8_t(status_[reg] & mask);
        } else if (op == 7) {
            for (int c = 0; c < 16; ++c) {
                const int rb = next();
                const int g = next();
                palette_[c][0] = uint8_t((rb >> 4) & 7);
                palette_[c][1] = uint8_t(g & 7);
                palette_[c][2] = uint8_t(rb & 7);
            }
        } else {
            return;
        }
    }
}

void VdpCommandModel::Execute(const Regs& r) {
    switch (r.cmd >> 4) {
    case 0x0: status_[2] &= 0x7E; transfer_.kind = 0; break;
    case 0x4: status_[7] = regs_[44] = uint8_t(Get(r.sx, r.sy)); break;
    case 0x5: Plot(r.dx, r.dy, r.clr & mask_, r.cmd & 15); break;
    case 0x6: Search(r); break;
    case 0x7: Line(r); break;
    case 0x8: FillLogical(r); break;
    case 0x9: CopyRows(r, true, false); break;
    case 0xA: case 0xB: case 0xF: StartTransfer(r); break;
    case 0xC: FillFast(r); break;
    case 0xD: CopyRows(r, false, false); break;
    case 0xE: CopyRows(r, false, true); break;
    default: break;   // 10h-3Fh do nothing
    }
}

void VdpCommandModel::Search(const Regs& r) {
    const int colour = r.clr & mask_;
    const int backdrop = mode_ == 6 ? regs_[7] & 3 : regs_[7] & 15;
    const bool equal = r.arg & 2;
    const int step = (r.arg & 4) ? -1 : 1;
    int x = r.sx;
    int last = 0;
    while (step < 0 ? x >= 0 : x < width_) {
        const int p = Get(x, r.sy);
        last = p;
        if (p == colour || (!equal && p != backdrop) || (equal && p == backdrop)) break;
        x += step;
    }
    x = std::clamp(x, 0, width_ - 1);
    status_[8] = uint8_t(x & 255);
    status_[9] = uint8_t((x >> 8) | 0xFE);
    status_[2] = uint8_t(last == r.clr ? status_[2] & ~0x10 : status_[2] | 0x10);
}

void VdpCommandModel::Line(const Regs& r) {
    const int colour = r.clr & mask_;
    if ((r.cmd & 8) && colour == 0) return;
    if (r.nx == 0 && r.ny == 0) {
        Plot(r.dx, r.dy, colour, r.cmd & 15);
        return;
    }
    const bool alongY = r.arg & 1;
    const int sx = (r.arg & 4) ? -1 : 1;
    const int sy = (r.arg & 8) ? -1 : 1;
    const int lx = alongY ? r.ny : r.nx;
    const int ly = alongY ? r.nx : r.ny;
    const int stepX = lx == 0 ? 0 : sx;
    const int stepY = ly == 0 ? 0 : sy;
    int x = r.dx, y = r.dy;
    const int longSide = r.nx, shortSide = r.ny;
    const int end = alongY ? y + (longSide + 1) * stepY : x + (longSide + 1) * stepX;
    int e = 2 * shortSide - longSide;
    while ((alongY ? y : x) != end) {
        Plot(x, y, colour, r.cmd & 15);
        if (e >= 0) {
            if (alongY) x += stepX;
            else y += stepY;
            e -= 2 * longSide;
        }
        if (alongY) y += stepY;
        else x += stepX;
        e += 2 * shortSide;
    }
}

void VdpCommandModel::FillLogical(const Regs& r) {
    const int colour = r.clr & mask_;
    if (((r.cmd & 8) && colour == 0) || r.ny == 0) return;
    const int nx = r.nx == 0 ? width_ : r.nx;
    const int x0 = (r.arg & 4) ? r.dx - nx + 1 : r.dx;
    const int y0 = (r.arg & 8) ? r.dy - r.ny + 1 : r.dy;
    for (int y = y0; y < y0 + r.ny; ++y)
        for (int x = x0; x < x0 + nx; ++x) Plot(x, y, colour, r.cmd & 15);
}

void VdpCommandModel::FillFast(const Regs& r) {
    int nx = r.nx, dx = r.dx, ny = r.ny, dy = r.dy;
    if (nx == 0) {
        nx = width_;
        dx = (r.arg & 4) ? width_ - 1 : 0;
    }
    if (ny == 0) {
        ny = lines_;
        dy = (r.arg & 8) ? lines_ - 1 : 0;
    }
    const int x0 = (r.arg & 4) ? dx - nx + 1 : dx;
    const int y0 = (r.arg & 8) ? dy - ny + 1 : dy;
    for (int y = y0; y < y0 + ny; ++y)
        for (int x = x0; x < x0 + nx; ++x) Set(x, y, r.clr & mask_);
}

int VdpCommandModel::Limit(int ny, int sy, int dy, bool up) const {
    return up ? std::min({ny, dy + 1, sy + 1}) : std::min({ny, lines_ - dy, lines_ - sy});
}

// LMMM, HMMM and YMMM: row by row, pixel by pixel in the run's direction.
void VdpCommandModel::CopyRows(const Regs& r, bool logical, bool vertical) {
    const int stepX = (r.arg & 4) ? -1 : 1;
    const int stepY = (r.arg & 8) ? -1 : 1;
    int sx = vertical ? r.dx : r.sx;
    int dx = r.dx;
    int n = r.nx;
    if (vertical) {
        n = stepX < 0 ? r.dx : width_ - r.dx;
    } else if (n == 0) {
        n = width_;
        sx = dx = stepX < 0 ? width_ - 1 : 0;
    }
    const int rows = Limit(r.ny, r.sy, r.dy, stepY < 0);
    for (int row = 0; row < rows; ++row) {
        const int ys = r.sy + row * stepY;
        const int yd = r.dy + row * stepY;
        for (int i = 0; i < n; ++i) {
            const int p = Get(sx + i * stepX, ys);
            if (logical) Plot(dx + i * stepX, yd, p, r.cmd & 15);
            else Set(dx + i * stepX, yd, p);
        }
    }
}

void VdpCommandModel::StartTransfer(const Regs& r) {
    Transfer& t = transfer_;
    t.kind = r.cmd & 0xF0;
    const bool read = t.kind == 0xA0;
    t.operation = t.kind == 0xB0 ? r.cmd & 15 : 0;
    t.xStep = ((r.arg & 4) ? -1 : 1) * (t.kind == 0xF0 ? perByte_ : 1);
    t.yStep = (r.arg & 8) ? -1 : 1;
    t.x = read ? r.sx : r.dx;
    t.y = read ? r.sy : r.dy;
    t.perLine = r.nx;
    if (r.nx == 0) {
        t.perLine = width_;
        t.x = t.xStep < 0 ? width_ - 1 : 0;
    }
    const int room = t.yStep < 0 ? t.y + 1 : lines_ - t.y;
    t.lines = r.ny == 0 ? room : std::min(r.ny, room);
    t.xStart = t.x;
    t.left = t.perLine;
    if (t.lines <= 0) {
        t.kind = 0;
        status_[2] &= 0x7E;
        return;
    }
    status_[2] |= 0x81;
    if (!read) TransferWrite(regs_[44]);
}

void VdpCommandModel::TransferStep() {
    Transfer& t = transfer_;
    if (t.left > 0) {
        t.x += t.xStep;
        return;
    }
    if (--t.lines <= 0) {
        t.kind = 0;
        status_[2] &= 0x7E;
        return;
    }
    t.x = t.xStart;
    t.left = t.perLine;
    t.y += t.yStep;
}

void VdpCommandModel::TransferWrite(int value) {
    Transfer& t = transfer_;
    regs_[44] = uint8_t(value);
    if (t.kind == 0xB0) {
        Plot(t.x, t.y, value & mask_, t.operation);
        t.left -= 1;
    } else if (t.kind == 0xF0) {
        vram_[Wrap(long(t.y) * bytesPerLine_ + FloorDiv(t.x, perByte_))] = uint8_t(value);
        t.left -= perByte_;
    } else {
        return;
    }
    TransferStep();
}

int VdpCommandModel::TransferRead() {
    Transfer& t = transfer_;
    if (t.kind != 0xA0) return status_[7];
    const int p = Get(t.x, t.y);
    status_[7] = regs_[44] = uint8_t(p);
    t.left -= 1;
    TransferStep();
    return p;
}
