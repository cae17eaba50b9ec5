// SPDX-License-Identifier: GPL-3.0-or-later
// A cartridge image file read whole, and what else a file given as a
// cartridge may be.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t MaxCartridgeImageSize = size_t(4) << 20;   // the largest MegaROM: 256 banks of 16 KB
constexpr size_t MinCartridgeImageSize = 0x2000;

enum class ImageRead {
    Read,         // the whole file is in the image
    TooLarge,     // more than MaxCartridgeImageSize bytes: the image holds the first ones only
    Damaged,      // a compressed file that does not unpack to its end
    Unreadable,   // the file does not open
};

// Reads a plain or gzip-compressed file, never more than one byte past
// MaxCartridgeImageSize.
ImageRead ReadCartridgeImage(const char* name, std::vector<uint8_t>& image);

// What the user should have typed for a file that is no cartridge but looks
// like a disk image (360 or 720 KB, or a FAT boot sector) or a tape image
// (the CAS block header, or the name ends in .cas): "-diska NAME" or "-tape
// NAME". Empty when the file looks like neither.
std::string OtherMediumOption(const std::string& name, const std::vector<uint8_t>& image);

// The SHA-1 of the bytes as 40 lower-case hexadecimal digits.
std::string Sha1Hex(const uint8_t* data, size_t size);
