// SPDX-License-Identifier: GPL-3.0-or-later
// A picture that is only a line of text: what the window shows while the
// emulation has not started (the start prompt).
#pragma once
#include <cstdint>

constexpr int TextPictureWidth = 320, TextPictureHeight = 200;
constexpr uint8_t TextBackground = 0, TextForeground = 1;

// Fills pixels (TextPictureWidth x TextPictureHeight palette indices) with the
// background and draws text centred in the 8x8 character set font (256
// characters of 8 bytes, top row first, bit 7 leftmost), cut at the width.
void DrawTextPicture(uint8_t* pixels, const char* text, const uint8_t* font);
