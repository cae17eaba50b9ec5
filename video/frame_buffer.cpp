// SPDX-License-Identifier: GPL-3.0-or-later
// The off-screen picture: its allocation, the origin of display line 0 and
// the helpers every renderer uses to stay inside VRAM and the buffer.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "video/render_common.h"
#include "video/screen.h"

bool AllocateScreenBuffer(Machine& m) {
    ScreenState& s = m.screen;
    s.FrameBuffer.reset(new (std::nothrow) uint8_t[FrameBufferSize]());
    s.Picture.reset(new (std::nothrow) uint8_t[PictureSize]());
    s.TrueColour.reset(new (std::nothrow) uint32_t[FrameBufferSize]());
    s.TruePicture.reset(new (std::nothrow) uint32_t[PictureSize]());
    if (!s.FrameBuffer || !s.Picture || !s.TrueColour || !s.TruePicture) {
        ReleaseScreenBuffer(m);
        return false;
    }
    s.ReleaseQueue.reserve(ReleaseQueueLimit);
    return true;
}

void ReleaseScreenBuffer(Machine& m) {
    m.screen.FrameBuffer.reset();
    m.screen.Picture.reset();
    m.screen.TrueColour.reset();
    m.screen.TruePicture.reset();
    ForgetTrueColourRows(m);
}

uint8_t* DisplayOrigin(Machine& m) {
    int width = m.screen.BufferWidth;
    return m.screen.FrameBuffer.get() + (DisplayTopRow + VerticalAdjust(m)) * width;
}

int BufferRowOf(const Machine& m, int y) {
    return DisplayTopRow + VerticalAdjust(m) + y;
}

uint32_t* TrueColourLine(Machine& m, int y) {
    return m.screen.TrueColour.get() + BufferRowOf(m, y) * m.screen.BufferWidth;
}

bool TrueColourLineShown(const Machine& m, int y) {
    const int row = BufferRowOf(m, y);
    return row >= 0 && row < MaxBufferRows && m.screen.TrueColourRow[row];
}

void ShowTrueColourLine(Machine& m, int y, bool shown) {
    const int row = BufferRowOf(m, y);
    if (row >= 0 && row < MaxBufferRows) m.screen.TrueColourRow[row] = shown && m.screen.TrueColour;
}

void ForgetTrueColourRows(Machine& m) {
    std::fill(std::begin(m.screen.TrueColourRow), std::end(m.screen.TrueColourRow), false);
}

const uint8_t* VramTable(Machine& m, uint32_t base, uint32_t length, int slot) {
    const Vdp& v = m.vdp;
    if (v.Vram && base + length <= v.VramSize) return v.Vram + base;
    uint8_t* copy = m.screen.TableScratch[slot];
    for (uint32_t i = 0; i < length; i++) copy[i] = VramByteAt(m, base + i);
    return copy;
}

const uint8_t* CharacterShapes(Machine& m, int slot) {
    if (m.screen.FontData.size() == 2048) return m.screen.FontData.data();
    return VramTable(m, m.vdp.ChrGen, 2048, slot);
}

void FillBand(Machine& m, int y1, int y2, int x, uint8_t value) {
    for (int y = y1; y <= y2; y++) std::memset(LineStart(m, y) + x, value, m.screen.BufferWidth);
}
