// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/state_archive.h"

namespace {

constexpr size_t TagSize = 4;
constexpr size_t SectionHeaderSize = TagSize + 2 + 4;

template <class T>
void Append(std::vector<uint8_t>& out, T value) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

}  // namespace

void StateArchive::Fail(const std::string& why) {
    if (!error.empty()) return;
    error = section.empty() ? why : why + " (section " + section + ")";
    pos = size;
    sectionEnd = size;
}

void StateArchive::Begin(const char* tag, uint16_t v) {
    section.assign(tag, TagSize);
    if (Saving()) {
        version = v;
        out->insert(out->end(), tag, tag + TagSize);
        Append(*out, v);
        lengthAt = out->size();
        Append(*out, uint32_t(0));
        return;
    }
    if (Failed()) return;
    if (size - pos < SectionHeaderSize) return Fail("the state ends early");
    if (std::memcmp(in + pos, tag, TagSize) != 0) return Fail("a section is missing or out of order");
    uint16_t stored;
    uint32_t length;
    std::memcpy(&stored, in + pos + TagSize, 2);
    std::memcpy(&length, in + pos + TagSize + 2, 4);
    pos += SectionHeaderSize;
    if (stored > v) return Fail("written by a newer Tavo (section version " + std::to_string(stored) + ")");
    if (stored == 0) return Fail("a section without a version");
    if (length > size - pos) return Fail("the state ends early");
    version = stored;
    sectionEnd = pos + length;
}

void StateArchive::End() {
    if (Saving()) {
        const uint32_t length = uint32_t(out->size() - lengthAt - 4);
        std::memcpy(out->data() + lengthAt, &length, 4);
    } else if (!Failed() && pos != sectionEnd) {
        Fail("a section longer than its fields");
    }
    section.clear();
}

void StateArchive::Raw(void* data, size_t n) {
    if (n == 0) return;   // an empty block may have no storage at all
    if (Saving()) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + n);
        return;
    }
    if (Failed() || n > sectionEnd - pos) {
        Fail("the state ends early");
        if (Loading()) std::memset(data, 0, n);
        return;
    }
    if (Loading()) std::memcpy(data, in + pos, n);
    pos += n;
}

void StateArchive::Peek(void* data, size_t n) {
    if (Saving()) return Raw(data, n);
    if (Failed() || n > sectionEnd - pos) {
        Fail("the state ends early");
        std::memset(data, 0, n);
        return;
    }
    std::memcpy(data, in + pos, n);
    pos += n;
}

void StateArchive::SkipRest() {
    if (!Saving() && !Failed()) pos = sectionEnd;
}

void StateArchive::Bytes(void* data, size_t n) {
    Raw(data, n);
}

void StateArchive::Sparse(void* data, size_t n) {
    constexpr size_t Chunk = 4096;
    static const uint8_t Zeros[Chunk] = {};
    auto* bytes = static_cast<uint8_t*>(data);
    for (size_t at = 0; at < n && !Failed(); at += Chunk) {
        const size_t length = n - at < Chunk ? n - at : Chunk;
        uint8_t used = Saving() && std::memcmp(bytes + at, Zeros, length) != 0;
        Peek(&used, 1);
        if (used > 1) return Fail("a flag that is neither 0 nor 1");
        if (used) Raw(bytes + at, length);
        else if (Loading()) std::memset(bytes + at, 0, length);
    }
}

void StateArchive::Blob(std::vector<uint8_t>& data, size_t limit) {
    uint32_t length = uint32_t(data.size());
    Peek(&length, sizeof length);
    if (!Saving() && length > limit) return Fail("a block longer than its limit");
    if (!Saving() && length > sectionEnd - pos) return Fail("the state ends early");
    if (Checking()) {
        pos += length;
        return;
    }
    if (Loading()) data.resize(length);
    Raw(data.data(), length);
}

void StateArchive::Text(std::string& text, size_t limit) {
    uint32_t length = uint32_t(text.size());
    Peek(&length, sizeof length);
    if (!Saving() && length > limit) return Fail("a name longer than its limit");
    if (Saving()) return Raw(text.data(), length);
    if (length > sectionEnd - pos) return Fail("the state ends early");
    text.assign(reinterpret_cast<const char*>(in + pos), length);
    pos += length;
}

uint32_t StateArchive::Length(uint32_t saved, uint32_t limit) {
    uint32_t stored = saved;
    Peek(&stored, sizeof stored);
    if (!Saving() && stored > limit) {
        Fail("a count out of its range");
        return 0;
    }
    return stored;
}

uint32_t StateArchive::Count(uint32_t saved, uint32_t limit, size_t leastBytes) {
    const uint32_t count = Length(saved, limit);
    if (!Saving() && !Failed() && uint64_t(count) * leastBytes > sectionEnd - pos) {
        Fail("a count longer than the state");
        return 0;
    }
    return count;
}

void StateArchive::Expect(uint64_t expected, const char* why) {
    uint64_t stored = expected;
    Peek(&stored, sizeof stored);
    if (!Saving() && !Failed() && stored != expected) Fail(why);
}
