// SPDX-License-Identifier: GPL-3.0-or-later
// What the first file of a tape is, read as the BIOS would read it: the
// header block (ten bytes that tell the kind of file, then the six-character
// name) and, for a binary file, the data block (load, end and start
// addresses, then the bytes from load to end).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct Machine;

enum class TapeFileKind {
    Binary,    // BLOAD"CAS:",R
    Basic,     // tokenised BASIC: CLOAD
    Ascii,     // BASIC as text: RUN"CAS:" or LOAD"CAS:"
    Other,     // a header of another kind
    Empty,     // no byte at all
    Damaged,   // no header, or a block cut short: problem says which
};

struct TapeFirstFile {
    TapeFileKind kind = TapeFileKind::Empty;
    std::string name;   // the header's six characters as shown (the others as '?', trailing blanks gone)
    uint16_t load = 0, end = 0, start = 0;   // a binary file's addresses
    std::string problem;                     // why it is damaged, for the user
};

// The first file must lie within this much of the tape's start: a binary
// file of 64 KB with its blocks and the gaps of a real tape fits.
constexpr size_t TapeFirstFileSpan = 128 * 1024;

// The first file of a tape image, from the image's first bytes (at most
// TapeFirstFileSpan of them). A block runs up to the next header or the end
// of the bytes.
TapeFirstFile ReadTapeFirstFile(std::span<const uint8_t> image);
// The first file of the machine's open tape; its position stays where it is.
TapeFirstFile ReadOpenTapeFirstFile(Machine& m);
