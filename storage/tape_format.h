// SPDX-License-Identifier: GPL-3.0-or-later
// The tape image: a plain file of the bytes the cassette would carry, every
// block behind an 8-byte header at a position that is a multiple of 8.
#pragma once
#include <cstdint>

constexpr uint8_t CasHeader[8] = {0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74};
constexpr long CasHeaderAlignment = 8;
