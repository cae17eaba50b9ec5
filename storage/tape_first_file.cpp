// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/tape_first_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "machine/machine.h"
#include "machine/messages.h"
#include "storage/tape_format.h"

namespace {

constexpr size_t KindLength = 10;   // ten bytes alike tell the kind of file
constexpr size_t NameLength = 6;
constexpr size_t HeaderBlockLength = KindLength + NameLength;
constexpr size_t AddressesLength = 6;   // load, end and start, low byte first
constexpr size_t NoBlock = SIZE_MAX;

struct KindByte {
    uint8_t value;
    TapeFileKind kind;
};

constexpr KindByte KindBytes[] = {
    {0xD0, TapeFileKind::Binary},
    {0xD3, TapeFileKind::Basic},
    {0xEA, TapeFileKind::Ascii},
};

TapeFileKind KindOf(uint8_t value) {
    for (const KindByte& k : KindBytes)
        if (k.value == value) return k.kind;
    return TapeFileKind::Other;
}

using Bytes = std::span<const uint8_t>;

// Where the data of the next block begins (behind its header), searched from
// 'from' at the multiples of 8 as TAPION searches; NoBlock when none follows.
size_t NextBlock(Bytes image, size_t from) {
    const size_t rest = from % CasHeaderAlignment;
    for (size_t at = rest ? from + CasHeaderAlignment - rest : from; at + sizeof CasHeader <= image.size();
         at += CasHeaderAlignment)
        if (std::memcmp(image.data() + at, CasHeader, sizeof CasHeader) == 0) return at + sizeof CasHeader;
    return NoBlock;
}

// The bytes of the block whose data begins at 'data': up to the next header
// or the end.
size_t BlockLength(Bytes image, size_t data) {
    const size_t next = NextBlock(image, data);
    return (next == NoBlock ? image.size() : next - sizeof CasHeader) - data;
}

uint16_t WordAt(Bytes image, size_t at) {
    return uint16_t(image[at] | image[at + 1] << 8);
}

// The name as a line of text can show it.
std::string ShownName(Bytes name) {
    std::string shown;
    for (uint8_t c : name) shown.push_back(c >= 0x20 && c < 0x7F ? char(c) : '?');
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown;
}

__attribute__((format(printf, 2, 3))) void Damaged(TapeFirstFile& file, const char* format, ...) {
    va_list args;
    va_start(args, format);
    file.problem = FormatText(format, args);
    va_end(args);
    file.kind = TapeFileKind::Damaged;
}

// The data block behind a binary file's header: its addresses, and all the
// bytes from load to end.
void ReadBinaryData(Bytes image, size_t from, TapeFirstFile& file) {
    const char* name = file.name.c_str();
    const size_t data = NextBlock(image, from);
    if (data == NoBlock) return Damaged(file, "the binary file '%s' has no data block behind its header", name);
    const size_t length = BlockLength(image, data);
    if (length < AddressesLength)
        return Damaged(file, "the data block of '%s' is cut short: %zu of its %zu address bytes", name, length,
                       AddressesLength);
    file.load = WordAt(image, data);
    file.end = WordAt(image, data + 2);
    file.start = WordAt(image, data + 4);
    if (file.end < file.load)
        return Damaged(file, "the binary file '%s' would end at %04Xh, before it begins at %04Xh", name,
                       unsigned(file.end), unsigned(file.load));
    const size_t bytes = size_t(file.end - file.load) + 1;
    if (length - AddressesLength < bytes)
        Damaged(file, "the binary file '%s' is cut short: %zu of its %zu bytes (%04Xh-%04Xh)", name,
                length - AddressesLength, bytes, unsigned(file.load), unsigned(file.end));
}

}  // namespace

TapeFirstFile ReadTapeFirstFile(Bytes image) {
    TapeFirstFile file;
    image = image.first(std::min(image.size(), TapeFirstFileSpan));
    if (image.empty()) return file;
    const size_t header = NextBlock(image, 0);
    if (header == NoBlock) {
        Damaged(file, "it holds no block header (1F A6 DE BA CC 13 7D 74 at a multiple of 8 bytes)");
        return file;
    }
    const size_t length = BlockLength(image, header);
    if (length < HeaderBlockLength) {
        Damaged(file, "its first block is cut short: %zu of the %zu bytes of a file header", length,
                HeaderBlockLength);
        return file;
    }
    const Bytes kind = image.subspan(header, KindLength);
    file.name = ShownName(image.subspan(header + KindLength, NameLength));
    if (std::count(kind.begin(), kind.end(), kind[0]) != long(KindLength)) {
        Damaged(file, "its first block is no file header (ten bytes alike, then the name)");
        return file;
    }
    file.kind = KindOf(kind[0]);
    if (file.kind == TapeFileKind::Binary) ReadBinaryData(image, header + HeaderBlockLength, file);
    return file;
}

TapeFirstFile ReadOpenTapeFirstFile(Machine& m) {
    std::FILE* f = m.storage.TapeStream;
    if (!f) return {};
    if (m.storage.TapeWriting) std::fflush(f);   // what was written is in the file
    std::vector<uint8_t> start(TapeFirstFileSpan);
    size_t got = 0;
    while (got < start.size()) {
        const ssize_t n = pread(fileno(f), start.data() + got, start.size() - got, off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            TapeFirstFile file;
            Damaged(file, "it cannot be read (%s)", std::strerror(errno));
            return file;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    start.resize(got);
    return ReadTapeFirstFile(start);
}
