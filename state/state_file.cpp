// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/state_file.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "platform/regular_file.h"
#include "platform/replacement_file.h"

namespace {

struct Header {
    char magic[8];
    uint32_t version;
    uint32_t flags;
    uint64_t payloadSize;
    uint32_t crc;
    uint32_t packedSize;
};
static_assert(sizeof(Header) == 32);

uint32_t Crc(const uint8_t* data, size_t size) {
    return uint32_t(crc32_z(crc32_z(0, nullptr, 0), data, size));
}

}  // namespace

std::vector<uint8_t> PackState(const std::vector<uint8_t>& payload, Packing packing, const PackedKind& kind) {
    uLongf packed = compressBound(uLong(payload.size()));
    std::vector<uint8_t> out(sizeof(Header) + packed);
    z_stream z{};
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15, 8, packing == Packing::Quick ? Z_RLE : Z_DEFAULT_STRATEGY);
    z.next_in = const_cast<uint8_t*>(payload.data());
    z.avail_in = uInt(payload.size());
    z.next_out = out.data() + sizeof(Header);
    z.avail_out = uInt(packed);
    deflate(&z, Z_FINISH);
    packed = z.total_out;
    deflateEnd(&z);
    Header h{};
    std::memcpy(h.magic, kind.magic, sizeof h.magic);
    h.version = StateFormatVersion;
    h.payloadSize = payload.size();
    h.crc = Crc(payload.data(), payload.size());
    h.packedSize = uint32_t(packed);
    std::memcpy(out.data(), &h, sizeof h);
    // Kept as long as it is packed (rewind keeps many): not in the buffer
    // made for the worst case.
    return std::vector<uint8_t>(out.begin(), out.begin() + std::ptrdiff_t(sizeof(Header) + packed));
}

bool UnpackState(const uint8_t* data, size_t size, std::vector<uint8_t>& payload, std::string& error,
                 const PackedKind& kind) {
    Header h;
    if (size < sizeof h || std::memcmp(data, kind.magic, sizeof h.magic) != 0) {
        error = std::string("not a ") + kind.name;
        return false;
    }
    std::memcpy(&h, data, sizeof h);
    if (h.version > StateFormatVersion) {
        error = "made by a newer Tavo (format " + std::to_string(h.version) + ")";
        return false;
    }
    if (h.version == 0 || h.flags != 0 || h.packedSize != size - sizeof h || h.payloadSize > LargestStatePayload) {
        error = std::string("the ") + kind.name + " is damaged or cut short";
        return false;
    }
    payload.resize(h.payloadSize);
    uLongf length = uLongf(h.payloadSize);
    const int result = uncompress(payload.data(), &length, data + sizeof h, h.packedSize);
    if (result != Z_OK || length != h.payloadSize || Crc(payload.data(), payload.size()) != h.crc) {
        payload.clear();
        error = std::string("the ") + kind.name + " is damaged or cut short";
        return false;
    }
    return true;
}

bool WriteStateFile(const std::string& path, const std::vector<uint8_t>& payload, std::string& error,
                    const PackedKind& kind) {
    const std::vector<uint8_t> packed = PackState(payload, Packing::File, kind);
    // Saved while the machine runs: the file is whole after a crash of the
    // program, and the emulation does not wait for the disk. A link or
    // another user's file at the name is refused, never written through.
    return ReplaceFileContent(path.c_str(), packed.data(), packed.size(), false, &error);
}

bool ReadStateFile(const std::string& path, std::vector<uint8_t>& payload, std::string& error,
                   const PackedKind& kind) {
    // A FIFO or a device is refused before anything waits on it.
    std::FILE* f = OpenRegularFileToRead(path.c_str(), error);
    if (!f) return false;
    struct stat info;
    std::vector<uint8_t> data;
    if (fstat(fileno(f), &info) == 0 && uint64_t(info.st_size) <= LargestStatePayload + (1u << 20)) {
        data.resize(size_t(info.st_size));
        if (std::fread(data.data(), 1, data.size(), f) != data.size()) data.clear();
    }
    std::fclose(f);
    return UnpackState(data.data(), data.size(), payload, error, kind);
}
