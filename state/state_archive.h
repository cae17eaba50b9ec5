// SPDX-License-Identifier: GPL-3.0-or-later
// One field list per struct, for both directions.
//
// A serializer names each field of its struct once: a.Field(v.ScanLine).
// Saving appends the field's bytes; checking reads them and throws them away
// (only their ranges are tested); loading reads them into the struct. A state
// is always checked whole before it is loaded, so a damaged one leaves the
// machine as it was: serializers therefore never branch on a value they read
// (sizes come from the machine or are stored by the archive itself).
//
// The payload is a row of sections: a four-letter tag, a version and the
// length of the section's fields. A loader that meets an older version leaves
// the fields added since at their reset values (a.Since(2)); a newer version
// is refused.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

static_assert(std::endian::native == std::endian::little, "states are stored little-endian");

enum class ArchiveMode { Save, Check, Load };

struct StateArchive {
    ArchiveMode mode = ArchiveMode::Save;
    std::vector<uint8_t>* out = nullptr;   // saving
    const uint8_t* in = nullptr;           // checking and loading
    size_t size = 0, pos = 0;
    uint16_t version = 0;                  // of the section being read or written
    std::string section;                   // its tag, for messages
    size_t sectionEnd = 0;                 // reading: one past its last byte
    size_t lengthAt = 0;                   // saving: where its length goes
    std::string error;                     // the first failure; empty while all is well

    bool Saving() const { return mode == ArchiveMode::Save; }
    bool Checking() const { return mode == ArchiveMode::Check; }
    bool Loading() const { return mode == ArchiveMode::Load; }
    bool Failed() const { return !error.empty(); }
    // Records the first failure; later reads give zeros.
    void Fail(const std::string& why);

    // Starts section `tag` (four letters) of the given version; reading, it
    // must be the next one and no newer than `version`.
    void Begin(const char* tag, uint16_t version);
    // Ends the section; reading, every byte of it must have been used.
    void End();
    // Whether the section being read or written has the fields added in
    // version `v`.
    bool Since(uint16_t v) const { return version >= v; }

    void Bytes(void* data, size_t n);
    // Memory that is mostly zero (RAM a program has not used): each 4 KB
    // that is all zero is stored as one byte.
    void Sparse(void* data, size_t n);
    // Reading: passes over what is left of the section.
    void SkipRest();

    template <class T>
    void Field(T& value) {
        if constexpr (std::is_array_v<T>) {
            using E = std::remove_cv_t<std::remove_all_extents_t<T>>;
            if constexpr (std::is_arithmetic_v<E> && !std::is_same_v<E, bool>)
                Raw(const_cast<std::remove_cv_t<T>*>(&value), sizeof value);
            else for (auto& element : value) Field(element);
        } else if constexpr (std::is_same_v<T, bool>) {
            uint8_t b = value ? 1 : 0;
            Peek(&b, 1);
            if (b > 1) Fail("a flag that is neither 0 nor 1");
            else if (Loading()) value = b != 0;
        } else if constexpr (std::is_volatile_v<T>) {
            std::remove_volatile_t<T> copy = value;
            Field(copy);
            if (Loading()) value = copy;
        } else if constexpr (std::is_class_v<T>) {
            Serialize(*this, value);   // the struct's own field list
        } else {
            static_assert(std::is_arithmetic_v<T>, "a pointer is never saved");
            Raw(&value, sizeof value);
        }
    }
    // A value that must lie in lo..hi.
    template <class T>
    void Ranged(T& value, long long lo, long long hi) {
        T copy = value;
        Peek(&copy, sizeof copy);
        if (!Saving() && (static_cast<long long>(copy) < lo || static_cast<long long>(copy) > hi))
            Fail("a value out of its range");
        else if (Loading()) value = copy;
    }
    // An enumeration stored as its number, below `count`.
    template <class E>
    void Enum(E& value, int count) {
        int number = static_cast<int>(value);
        Ranged(number, 0, count - 1);
        if (Loading()) value = static_cast<E>(number);
    }
    // Variable-length data; the stored length may not pass `limit`.
    void Blob(std::vector<uint8_t>& data, size_t limit);
    void Text(std::string& text, size_t limit = 4096);
    // A value for the serializer's own use: saving writes `saved`; every
    // pass returns the stored value.
    template <class T>
    T Value(T saved) {
        static_assert(std::is_arithmetic_v<T>);
        Peek(&saved, sizeof saved);
        return saved;
    }
    // A count or an index for the serializer's own use: saving writes
    // `saved`; every pass returns the stored value, which may not pass `limit`.
    uint32_t Length(uint32_t saved, uint32_t limit);
    // The number of items that follow, each at least `leastBytes` long:
    // reading, a count the rest of the section cannot hold fails before
    // anything is made for it.
    uint32_t Count(uint32_t saved, uint32_t limit, size_t leastBytes);
    // A struct for the serializer's own use (compared, never loaded as it
    // is): every pass, checking too, reads the stored fields into it.
    template <class T>
    void Local(T& value) {
        const ArchiveMode kept = mode;
        if (Checking()) mode = ArchiveMode::Load;
        Field(value);
        mode = kept;
    }
    // A value the receiving machine must have: saving writes `expected`,
    // reading fails with `why` when the stored value differs.
    void Expect(uint64_t expected, const char* why);

private:
    // The struct's own bytes: checking only skips them.
    void Raw(void* data, size_t n);
    // A local copy: checking reads it too, so that its range can be tested.
    void Peek(void* data, size_t n);
};
