// SPDX-License-Identifier: GPL-3.0-or-later
// The sound card settings of the BLASTER environment variable, such as
// "A220 I5 D1 H5 P330 T6": a letter and a number per item, items separated by
// blanks or tabs.
#pragma once
#include <cstdint>

struct BlasterSettings {
    uint16_t port = 0;       // A (hex): the Sound Blaster's base port; 0: none
    uint8_t dma8 = 0;        // D (decimal)
    uint16_t emuPort = 0;    // E (hex): the EMU8000's base port
    uint8_t dma16 = 0;       // H (decimal)
    uint8_t irq = 0;         // I (decimal)
    uint16_t midiPort = 0;   // P (hex): the MPU-401
    uint8_t type = 0;        // T (decimal): the card type
};

// This host has no sound card of its own: without a BLASTER variable the
// program behaves as if it held this.
constexpr const char* DefaultBlaster = "A220 I5 D1 H5 P330 T6";

// Unknown letters and anything after an item's digits are skipped up to the
// next blank; a number too large for its field stops at the field's maximum.
BlasterSettings ParseBlaster(const char* text);
