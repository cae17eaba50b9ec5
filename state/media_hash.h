// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-1 digests of the media a state refers to (nettle's implementation).
#pragma once
#include <array>
#include <cstdint>
#include <string>

using Sha1 = std::array<uint8_t, 20>;

struct Sha1Builder {
    alignas(8) uint8_t context[128];   // nettle's sha1_ctx
    Sha1Builder();
    void Add(const void* data, size_t n);
    Sha1 Finish();
};

Sha1 Sha1Of(const void* data, size_t n);
// The digest of a whole file read through its descriptor (positioned reads,
// the file position is left alone); false when it cannot be read.
bool Sha1OfFile(int fd, Sha1& digest);
std::string HexOf(const Sha1& digest);
