// SPDX-License-Identifier: GPL-3.0-or-later
// A state file: the magic "TAVOSTAT", the file format's version, then the
// payload compressed with zlib, with its length and its CRC-32. Written into
// a new file beside the target and renamed over it, so that a crash of the
// program leaves the old file or the new one, never half of one; the
// emulation does not wait for the disk to have it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t StateFormatVersion = 1;
// A payload larger than this is refused before anything is expanded.
constexpr uint64_t LargestStatePayload = 64u << 20;

// A kind of file in this framing: its magic and what messages call it.
struct PackedKind {
    char magic[8];
    const char* name;
};
constexpr PackedKind StateKind = {{'T', 'A', 'V', 'O', 'S', 'T', 'A', 'T'}, "Tavo state"};
constexpr PackedKind ReplayKind = {{'T', 'A', 'V', 'O', 'R', 'P', 'L', 'Y'}, "Tavo replay"};

// How hard the payload is compressed: files as small as a fast level makes
// them; rewind's snapshots faster, runs of equal bytes only.
enum class Packing { File, Quick };

// The payload compressed and framed, as the file holds it (also what rewind
// keeps in memory).
std::vector<uint8_t> PackState(const std::vector<uint8_t>& payload, Packing packing = Packing::File,
                               const PackedKind& kind = StateKind);
// The payload back; false with a message for a damaged, truncated, foreign or
// newer file.
bool UnpackState(const uint8_t* data, size_t size, std::vector<uint8_t>& payload, std::string& error,
                 const PackedKind& kind = StateKind);

bool WriteStateFile(const std::string& path, const std::vector<uint8_t>& payload, std::string& error,
                    const PackedKind& kind = StateKind);
bool ReadStateFile(const std::string& path, std::vector<uint8_t>& payload, std::string& error,
                   const PackedKind& kind = StateKind);
