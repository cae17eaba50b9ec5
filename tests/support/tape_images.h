// SPDX-License-Identifier: GPL-3.0-or-later
// Tape images a test builds: blocks behind the 8-byte block header at
// multiples of 8, file headers and a binary file's data block.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using TapeBytes = std::vector<uint8_t>;

extern const TapeBytes TapeBlockHeader;

TapeBytes JoinBytes(std::initializer_list<TapeBytes> parts);
// The blocks one after the other, each behind a header at the next multiple
// of 8; the gap before it holds 'fill'.
TapeBytes TapeImage(std::initializer_list<TapeBytes> blocks, uint8_t fill = 0);
// A header block: ten bytes of the kind (D0h binary, D3h BASIC, EAh text),
// then the six-character name.
TapeBytes TapeFileHeader(uint8_t kind, const std::string& name);
// A binary file's load, end and start addresses, low byte first.
TapeBytes TapeAddresses(uint16_t load, uint16_t end, uint16_t start);
// A binary file's data block: the addresses, then the program.
TapeBytes BinaryDataBlock(uint16_t load, uint16_t start, const TapeBytes& program);
