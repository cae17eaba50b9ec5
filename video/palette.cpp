// SPDX-License-Identifier: GPL-3.0-or-later
// The PC palette behind the frame buffer. Every change of the MSX palette or
// of the backdrop moves the 16 colours to a fresh bank of 16 entries, so that
// bands of one frame drawn before and after a palette split keep their own
// colours until the frame is shown. A bank stays reserved for the frame after
// the one that took it; when all eight are busy, the colours fall back to
// single entries 1-127 shared through reference counts.
#include "video/palette.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "machine/machine.h"

namespace {

constexpr int ScreenModeFixedPalette = 8;   // SCREEN 8: GGGRRRBB entries

bool Transparent(const Machine& m) {
    return (m.vdp.VdpRegs[8] & 0x20) != 0;   // R#8 TP
}

int Backdrop(const Machine& m) {
    return m.vdp.BGColor & 0x0F;
}

// Colour 0 shows the backdrop unless TP makes it palette colour 0. SCREEN 6
// keeps colour 0 itself here: its renderer gives each pixel the backdrop of
// its parity (R#7 holds two 2-bit backdrops there).
bool ZeroShowsBackdrop(const Machine& m) {
    return Backdrop(m) != 0 && !Transparent(m) && m.vdp.ScreenMode != 6;
}

bool SameColour(const PaletteEntry& e, uint8_t r, uint8_t g, uint8_t b) {
    return e.r == r && e.g == g && e.b == b;
}

bool SameColour(const int16_t last[3], const uint8_t rgb[3]) {
    return last[0] == rgb[0] && last[1] == rgb[1] && last[2] == rgb[2];
}

void SetDacEntry(Machine& m, int i, const uint8_t rgb[3]) {
    SetDacEntry(m, i, rgb[0], rgb[1], rgb[2]);
}

void ForgetLastColours(ScreenState& s) {
    for (auto& c : s.LastColour) c[0] = c[1] = c[2] = -1;
}

// The fallback: each MSX colour whose value changed gets a shared single entry.
void AllocSingleColours(Machine& m) {
    ScreenState& s = m.screen;
    s.ColourIndex[0] = s.SavedIndex0;
    for (int c = 0; c < 16; c++) {
        const uint8_t* rgb = m.vdp.VdpPalette[c];
        if (s.DacValid && SameColour(s.LastColour[c], rgb)) continue;
        if (static_cast<int>(s.ReleaseQueue.size()) >= ReleaseQueueLimit) continue;
        int fresh = AllocColour(m, rgb[0], rgb[1], rgb[2]);
        for (int k = 0; k < 3; k++) s.LastColour[c][k] = rgb[k];
        if (s.DacValid) s.ReleaseQueue.push_back(static_cast<uint8_t>(s.ColourIndex[c]));
        s.ColourIndex[c] = fresh;
    }
    s.SavedIndex0 = static_cast<uint8_t>(s.ColourIndex[0]);
    if (ZeroShowsBackdrop(m)) s.ColourIndex[0] = s.ColourIndex[Backdrop(m)];
}

}  // namespace

void MarkPaletteDirty(Machine& m) {
    if (m.vdp.ScreenMode != ScreenModeFixedPalette) m.screen.PaletteDirty = true;
}

void SetDacEntry(Machine& m, int i, uint8_t r, uint8_t g, uint8_t b) {
    PaletteEntry& e = m.screen.DacShadow[i & 0xFF];
    if (SameColour(e, r, g, b)) return;
    e = PaletteEntry{r, g, b};
    m.screen.PictureStale = true;
}

int AllocColour(Machine& m, uint8_t r, uint8_t g, uint8_t b) {
    ScreenState& s = m.screen;
    for (int j = 1; j < SingleColourCount; j++) {
        if (SameColour(s.DacShadow[j], r, g, b)) {
            s.RefCount[j]++;
            return j;
        }
    }
    for (int j = 1; j < SingleColourCount; j++) {
        if (s.RefCount[j] == 0) {
            s.RefCount[j] = 1;
            SetDacEntry(m, j, r, g, b);
            return j;
        }
    }
    int best = 1;
    int bestDistance = 100000;
    for (int j = 1; j < SingleColourCount; j++) {
        const PaletteEntry& e = s.DacShadow[j];
        int distance = std::abs(r - e.r) + std::abs(g - e.g) + std::abs(b - e.b);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = j;
        }
    }
    return best;
}

void ReleaseColour(Machine& m, int index) {
    if (index < 1 || index >= SingleColourCount) return;
    if (m.screen.RefCount[index] > 0) m.screen.RefCount[index]--;
}

bool AllocBank(Machine& m) {
    ScreenState& s = m.screen;
    int k = 0;
    while (k < BankCount && s.BankState[k] != 0) k++;
    if (k == BankCount) return false;
    int base = BankBase + 16 * k;
    const int zero = ZeroShowsBackdrop(m) ? Backdrop(m) : 0;
    for (int c = 0; c < 16; c++) {
        SetDacEntry(m, base + c, m.vdp.VdpPalette[c == 0 ? zero : c]);
        s.ColourIndex[c] = base + c;
    }
    s.BankState[k] = 1;
    ForgetLastColours(s);
    return true;
}

void RebuildPalette(Machine& m) {
    if (m.vdp.ScreenMode == ScreenModeFixedPalette) return;
    if (!AllocBank(m)) AllocSingleColours(m);
    m.screen.DacValid = true;
    SetDacEntry(m, 0, m.vdp.VdpPalette[Backdrop(m)]);
    m.screen.PaletteDirty = false;
}

void AfterPresent(Machine& m) {
    ScreenState& s = m.screen;
    while (!s.ReleaseQueue.empty()) {
        ReleaseColour(m, s.ReleaseQueue.back());
        s.ReleaseQueue.pop_back();
    }
    for (int& state : s.BankState) state = (state & 1) * 2;
    if (s.ColourIndex[0] >= BankBase) s.BankState[((s.ColourIndex[0] - BankBase) / 16) & 7] = 1;
}

void ResetPaletteTracking(Machine& m) {
    ForgetLastColours(m.screen);
    m.screen.ReleaseQueue.clear();
    std::fill(std::begin(m.screen.BankState), std::end(m.screen.BankState), 0);
}

void BuildGammaTable(Machine& m) {
    double gamma = std::isnan(m.options.gamma) ? 1.0 : std::clamp(m.options.gamma, 0.01, 20.0);
    m.options.gamma = gamma;
    for (int i = 0; i < 256; i++) {
        double value = 255.0 * std::pow(i / 255.0, 1.0 / gamma) + 0.5;
        m.screen.GammaTable[i] = static_cast<uint8_t>(std::min(value, 255.0));
    }
    m.screen.PictureStale = true;
}
