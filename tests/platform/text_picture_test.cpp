// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every character a full square but 'I', a vertical bar in its leftmost column.
std::vector<uint8_t> TestFont() {
    std::vector<uint8_t> font(2048, 0xFF);
    for (int row = 0; row < 8; row++) font['I' * 8 + row] = 0x80;
    return font;
}

int Lit(const std::vector<uint8_t>& pixels) {
    int lit = 0;
    for (uint8_t p : pixels) lit += p == TextForeground;
    return lit;
}

}  // namespace

TEST(TextPicture, TheTextIsCentredInTheFont) {
    const std::vector<uint8_t> font = TestFont();
    std::vector<uint8_t> pixels(TextPictureWidth * TextPictureHeight, 7);
    DrawTextPicture(pixels.data(), "AI", font.data());
    EXPECT_EQ(Lit(pixels), 64 + 8);
    const int left = (TextPictureWidth - 16) / 2, top = (TextPictureHeight - 8) / 2;
    for (int row = 0; row < 8; row++) {
        const uint8_t* line = &pixels[size_t(top + row) * TextPictureWidth];
        EXPECT_EQ(line[left - 1], TextBackground);
        EXPECT_EQ(line[left], TextForeground);
        EXPECT_EQ(line[left + 7], TextForeground);
        EXPECT_EQ(line[left + 8], TextForeground);   // the bar of 'I'
        EXPECT_EQ(line[left + 9], TextBackground);
    }
}

TEST(TextPicture, TextLongerThanALineIsCut) {
    const std::vector<uint8_t> font = TestFont();
    std::vector<uint8_t> pixels(TextPictureWidth * TextPictureHeight);
    DrawTextPicture(pixels.data(), std::string(100, 'A').c_str(), font.data());
    EXPECT_EQ(Lit(pixels), TextPictureWidth * 8);
}
