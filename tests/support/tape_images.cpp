// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/tape_images.h"

const TapeBytes TapeBlockHeader = {0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74};

TapeBytes JoinBytes(std::initializer_list<TapeBytes> parts) {
    TapeBytes all;
    for (const TapeBytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TapeBytes TapeImage(std::initializer_list<TapeBytes> blocks, uint8_t fill) {
    TapeBytes tape;
    for (const TapeBytes& block : blocks) {
        tape.resize((tape.size() + 7) / 8 * 8, fill);
        tape.insert(tape.end(), TapeBlockHeader.begin(), TapeBlockHeader.end());
        tape.insert(tape.end(), block.begin(), block.end());
    }
    return tape;
}

TapeBytes TapeFileHeader(uint8_t kind, const std::string& name) {
    TapeBytes header(10, kind);
    header.insert(header.end(), name.begin(), name.end());
    return header;
}

TapeBytes TapeAddresses(uint16_t load, uint16_t end, uint16_t start) {
    return {uint8_t(load), uint8_t(load >> 8), uint8_t(end), uint8_t(end >> 8), uint8_t(start), uint8_t(start >> 8)};
}

TapeBytes BinaryDataBlock(uint16_t load, uint16_t start, const TapeBytes& program) {
    return JoinBytes({TapeAddresses(load, uint16_t(load + program.size() - 1), start), program});
}
