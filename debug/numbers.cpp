// SPDX-License-Identifier: GPL-3.0-or-later
#include "debug/numbers.h"

#include <cctype>

namespace debugger {
namespace {

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
}

bool HasPrefix(std::string_view s, std::string_view prefix) {
    return s.size() > prefix.size() && SameName(s.substr(0, prefix.size()), prefix);
}

}  // namespace

bool SameName(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != upper[i]) return false;
    return true;
}

bool ParseDigits(std::string_view digits, int base, uint32_t& value) {
    if (digits.empty()) return false;
    uint64_t v = 0;
    for (char c : digits) {
        int d = DigitValue(c);
        if (d >= base) return false;
        v = v * base + d;
        if (v > UINT32_MAX) return false;
    }
    value = static_cast<uint32_t>(v);
    return true;
}

bool ParseDecimal(std::string_view digits, uint32_t highest, uint32_t& value) {
    uint32_t v = 0;
    if (!ParseDigits(digits, 10, v) || v > highest) return false;
    value = v;
    return true;
}

bool ParseNumber(std::string_view token, uint32_t& value) {
    if (token.empty()) return false;
    char last = static_cast<char>(std::toupper(static_cast<unsigned char>(token.back())));
    if (token[0] == '$' || token[0] == '#') return ParseDigits(token.substr(1), 16, value);
    if (last == 'H') return ParseDigits(token.substr(0, token.size() - 1), 16, value);
    if (HasPrefix(token, "0X")) return ParseDigits(token.substr(2), 16, value);
    if (HasPrefix(token, "0B")) return ParseDigits(token.substr(2), 2, value);
    if (last == 'B') return ParseDigits(token.substr(0, token.size() - 1), 2, value);
    return ParseDigits(token, 10, value);
}

}  // namespace debugger
