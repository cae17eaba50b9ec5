// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/media_hash.h"

#include <nettle/sha1.h>
#include <unistd.h>

#include <vector>

static_assert(sizeof(sha1_ctx) <= sizeof(Sha1Builder::context), "room for nettle's context");

Sha1Builder::Sha1Builder() {
    sha1_init(reinterpret_cast<sha1_ctx*>(context));
}

void Sha1Builder::Add(const void* data, size_t n) {
    sha1_update(reinterpret_cast<sha1_ctx*>(context), n, static_cast<const uint8_t*>(data));
}

Sha1 Sha1Builder::Finish() {
    Sha1 digest;
    sha1_digest(reinterpret_cast<sha1_ctx*>(context), digest.size(), digest.data());
    return digest;
}

Sha1 Sha1Of(const void* data, size_t n) {
    Sha1Builder b;
    b.Add(data, n);
    return b.Finish();
}

bool Sha1OfFile(int fd, Sha1& digest) {
    Sha1Builder b;
    std::vector<uint8_t> buffer(1 << 16);
    off_t offset = 0;
    for (;;) {
        const ssize_t got = pread(fd, buffer.data(), buffer.size(), offset);
        if (got < 0) return false;
        if (got == 0) break;
        b.Add(buffer.data(), size_t(got));
        offset += got;
    }
    digest = b.Finish();
    return true;
}

std::string HexOf(const Sha1& digest) {
    static const char Digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : digest) {
        text += Digits[byte >> 4];
        text += Digits[byte & 15];
    }
    return text;
}
