// The off-screen picture: its allocation, the origin of display line 0 and
// the helpers every renderer uses to stay inside VRAM and the buffer.
#include <cstring>
#include <new>

#include "video/render_common.h"
#include "video/screen.h"

bool AllocateScreenBuffer(Machine& m) {
    ScreenState& s = m.screen;
    s.FrameBuffer.reset(new (std::nothrow) uint8_t[FrameBufferSize]());
    s.Picture.reset(new (std::nothrow) uint8_t[PictureSize]());
    if (!s.FrameBuffer || !s.Picture) {
        ReleaseScreenBuffer(m);
        return false;
    }
    s.ReleaseQueue.reserve(ReleaseQueueLimit);
    return true;
}

void ReleaseScreenBuffer(Machine& m) {
    m.screen.FrameBuffer.reset();
    m.screen.Picture.reset();
}

uint8_t* DisplayOrigin(Machine& m) {
    int width = m.screen.BufferWidth;
    return m.screen.FrameBuffer.get() + (DisplayTopRow + VerticalAdjust(m)) * width;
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
