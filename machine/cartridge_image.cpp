// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/cartridge_image.h"

#include "state/media_hash.h"

#include <strings.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned ReadChunk = 0x10000;

// Every block of a CAS file starts with these bytes.
constexpr uint8_t CasBlockHeader[] = {0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74};
// Single- and double-sided 3.5" disks.
constexpr size_t DiskImageSizes[] = {360 * 1024, 720 * 1024};

bool LooksLikeTape(const std::string& name, const std::vector<uint8_t>& image) {
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && strcasecmp(name.c_str() + dot, ".cas") == 0) return true;
    return image.size() >= sizeof CasBlockHeader &&
           std::memcmp(image.data(), CasBlockHeader, sizeof CasBlockHeader) == 0;
}

// A FAT boot sector: a jump, 512-byte sectors, a power of two sectors per
// cluster and a media descriptor of F0h or above.
bool HasBootSector(const std::vector<uint8_t>& image) {
    if (image.size() < 512) return false;
    const uint8_t* b = image.data();
    const int sectorSize = b[0x0B] | b[0x0C] << 8;
    const int cluster = b[0x0D];
    return (b[0] == 0xE9 || b[0] == 0xEB) && sectorSize == 512 && cluster != 0 && (cluster & (cluster - 1)) == 0 &&
           b[0x15] >= 0xF0;
}

bool LooksLikeDisk(const std::vector<uint8_t>& image) {
    for (size_t size : DiskImageSizes)
        if (image.size() == size) return true;
    return HasBootSector(image);
}

}  // namespace

ImageRead ReadCartridgeImage(const char* name, std::vector<uint8_t>& image) {
    image.clear();
    gzFile file = gzopen(name, "rb");
    if (!file) return ImageRead::Unreadable;
    const size_t limit = MaxCartridgeImageSize + 1;
    bool damaged = false;
    while (image.size() < limit) {
        const size_t at = image.size();
        const unsigned want = unsigned(std::min<size_t>(ReadChunk, limit - at));
        image.resize(at + want);
        const int got = gzread(file, image.data() + at, want);
        image.resize(at + size_t(got > 0 ? got : 0));
        if (got < 0) damaged = true;
        if (got <= 0) break;
    }
    // zlib leaves a cut-off stream to the caller (Z_BUF_ERROR).
    int error = Z_OK;
    gzerror(file, &error);
    gzclose(file);
    if (damaged || (error != Z_OK && error != Z_STREAM_END)) return ImageRead::Damaged;
    return image.size() > MaxCartridgeImageSize ? ImageRead::TooLarge : ImageRead::Read;
}

std::string OtherMediumOption(const std::string& name, const std::vector<uint8_t>& image) {
    if (LooksLikeTape(name, image)) return "-tape " + name;
    if (LooksLikeDisk(image)) return "-diska " + name;
    return "";
}

std::string Sha1Hex(const uint8_t* data, size_t size) {
    return HexOf(Sha1Of(data, size));
}
