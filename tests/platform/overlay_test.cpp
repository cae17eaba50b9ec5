// SPDX-License-Identifier: GPL-3.0-or-later
// The boxes of text drawn over the picture.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/overlay.h"

namespace {

// A font whose every glyph is one lit pixel at its top left, but for the
// blank.
std::vector<uint8_t> DotFont() {
    std::vector<uint8_t> font(2048, 0);
    for (int c = 0; c < 256; c++)
        if (c != ' ') font[size_t(c) * 8] = 0x80;
    return font;
}

}  // namespace

TEST(Overlay, ATextBoxDrawsItsLinesAndBar) {
    const std::vector<uint8_t> font = DotFont();
    TextBox box;
    box.lines = {"ab", "c d", "\x01\xff"};
    box.highlighted = 1;
    box.dimLastRow = true;
    OverlayCanvas canvas;
    DrawTextBox(canvas, box, font.data());
    ASSERT_EQ(canvas.width, 3 * 8 + 2 * OverlayPadding);
    ASSERT_EQ(canvas.height, 3 * OverlayLineHeight + 2 * OverlayPadding - 2);
    auto at = [&](int x, int y) { return canvas.pixels[size_t(y) * canvas.width + x]; };
    const int row0 = OverlayPadding, row1 = row0 + OverlayLineHeight, row2 = row1 + OverlayLineHeight;
    EXPECT_EQ(at(OverlayPadding, row0), OverlayText);
    EXPECT_EQ(at(OverlayPadding + 8, row0), OverlayText);
    EXPECT_EQ(at(OverlayPadding + 1, row0), OverlayGround);
    EXPECT_EQ(at(OverlayPadding + 8, row1), OverlayBar) << "the blank on the bar";
    EXPECT_EQ(at(OverlayPadding + 16, row1), OverlayText);
    EXPECT_EQ(at(0, row1 + 3), OverlayBar) << "the bar spans the box";
    EXPECT_EQ(at(OverlayPadding, row2), OverlayDim) << "other bytes show as '?', dim in the last row";
    EXPECT_EQ(TextBoxRowAt(box, 5, row1 + 2), 1);
    EXPECT_EQ(TextBoxRowAt(box, 5, row2), 2);
    EXPECT_EQ(TextBoxRowAt(box, canvas.width, row1), -1);
    EXPECT_EQ(TextBoxRowAt(box, 5, canvas.height + 20), -1);
}

TEST(Overlay, LongTextWrapsOrKeepsItsEndAndTheScaleFollowsTheWindow) {
    EXPECT_EQ(WrapText("Cartridge A: game.rom (the MSX restarted)", 20),
              (std::vector<std::string>{"Cartridge A:", "game.rom (the MSX", "restarted)"}));
    EXPECT_EQ(WrapText("one\ntwo", 20), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(WrapText("/a/very/long/path/without/blanks", 10),
              (std::vector<std::string>{"/a/very/lo", "ng/path/wi", "thout/blan", "ks"}));
    EXPECT_EQ(FitText("/home/user/games/game.rom", 12), ".../game.rom");
    EXPECT_EQ(FitText("short", 12), "short");
    for (auto [height, scale] : {std::pair{200, 1}, {480, 1}, {720, 2}, {1080, 3}})
        EXPECT_EQ(OverlayScale(height), scale) << height;
}
