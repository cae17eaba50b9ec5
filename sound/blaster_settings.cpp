// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/blaster_settings.h"

#include <cctype>

namespace {

// One BLASTER item: its upper-case letter, the base its digits are read in, the largest value its
// field can hold, and how the value is stored.
struct BlasterItem {
    char letter;
    int base;
    uint32_t maximum;
    void (*store)(BlasterSettings& s, uint32_t value);
};

constexpr BlasterItem BlasterItems[] = {
    {'A', 16, 0xFFFF, [](BlasterSettings& s, uint32_t v) { s.port = uint16_t(v); }},
    {'D', 10, 0xFF, [](BlasterSettings& s, uint32_t v) { s.dma8 = uint8_t(v); }},
    {'E', 16, 0xFFFF, [](BlasterSettings& s, uint32_t v) { s.emuPort = uint16_t(v); }},
    {'H', 10, 0xFF, [](BlasterSettings& s, uint32_t v) { s.dma16 = uint8_t(v); }},
    {'I', 10, 0xFF, [](BlasterSettings& s, uint32_t v) { s.irq = uint8_t(v); }},
    {'P', 16, 0xFFFF, [](BlasterSettings& s, uint32_t v) { s.midiPort = uint16_t(v); }},
    {'T', 10, 0xFF, [](BlasterSettings& s, uint32_t v) { s.type = uint8_t(v); }},
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

int DigitValue(char c, int base) {
    const int upper = std::toupper(static_cast<unsigned char>(c));
    // Anything but 0-9 and A-F becomes 99, so every base rejects it; for example, 'F' in base 10
    // gives -1 and ends the number.
    int d = upper >= '0' && upper <= '9' ? upper - '0' : upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : 99;
    return d < base ? d : -1;
}

const BlasterItem* ItemFor(char letter) {
    const char upper = char(std::toupper(static_cast<unsigned char>(letter)));
    for (const BlasterItem& item : BlasterItems)
        if (item.letter == upper) return &item;
    return nullptr;
}

// Reads the digits at text; the value stops at maximum instead of overflowing.
uint32_t ReadNumber(const char*& text, int base, uint32_t maximum) {
    uint32_t value = 0;
    for (int d; (d = DigitValue(*text, base)) >= 0; text++) {
        // The product is taken in 64 bits so it cannot wrap. For example, "A12345" reaches 1234h,
        // then 12345h exceeds FFFFh and is held at FFFFh, where any later digits keep it.
        const uint64_t next = uint64_t(value) * uint32_t(base) + uint32_t(d);
        value = next > maximum ? maximum : uint32_t(next);
    }
    return value;
}

}  // namespace

BlasterSettings ParseBlaster(const char* text) {
    BlasterSettings settings;
    if (!text) return settings;
    while (*text) {
        if (IsBlank(*text)) {
            text++;
            continue;
        }
        // Letters are matched in either case. A letter with no digits after it stores 0.
        if (const BlasterItem* item = ItemFor(*text)) {
            text++;
            item->store(settings, ReadNumber(text, item->base, item->maximum));
        }
        while (*text && !IsBlank(*text)) text++;
    }
    return settings;
}
