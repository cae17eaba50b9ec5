// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text_picture.h"

#include <cstring>

void DrawTextPicture(uint8_t* pixels, const char* text, const uint8_t* font) {
    std::memset(pixels, TextBackground, size_t(TextPictureWidth) * TextPictureHeight);
    const int length = int(std::strlen(text));
    const int columns = length < TextPictureWidth / 8 ? length : TextPictureWidth / 8;
    const int left = (TextPictureWidth - columns * 8) / 2, top = (TextPictureHeight - 8) / 2;
    for (int c = 0; c < columns; c++) {
        const uint8_t* glyph = font + size_t(static_cast<unsigned char>(text[c])) * 8;
        for (int row = 0; row < 8; row++) {
            uint8_t* line = pixels + size_t(top + row) * TextPictureWidth + left + c * 8;
            for (int bit = 0; bit < 8; bit++)
                if (glyph[row] & (0x80 >> bit)) line[bit] = TextForeground;
        }
    }
}
