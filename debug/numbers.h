// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers as Z80 assemblers and their symbol files write them: 123, 0x7B,
// 7Bh, $7B, #7B, 0b1010, 1010b. Used by expressions and symbol files alike.
#pragma once
#include <cstdint>
#include <string_view>

namespace debugger {

// The number in token (nothing else around it), at most 32 bits; false for
// anything else.
bool ParseNumber(std::string_view token, uint32_t& value);
// Decimal digits alone, at most highest: counts and frame numbers.
bool ParseDecimal(std::string_view digits, uint32_t highest, uint32_t& value);
// Digits alone in base (2 to 16), at most 32 bits.
bool ParseDigits(std::string_view digits, int base, uint32_t& value);
// Compares text with a name in upper case, ignoring the case of text.
bool SameName(std::string_view text, std::string_view upper);

}  // namespace debugger
