// SPDX-License-Identifier: GPL-3.0-or-later
// What the fuzz targets share: a private scratch directory, the input taken
// apart piece by piece, and a machine run with its output kept quiet.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

struct Machine;

// Consumes an input from the front: small control values first, the rest as
// file content.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t Word() { return uint16_t(Byte() | Byte() << 8); }
    std::vector<uint8_t> Take(size_t n);
    std::vector<uint8_t> Rest() { return Take(size_ - pos_); }
    bool Empty() const { return pos_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// A directory of this process under the system's temporary directory, made
// empty for every input; TMPDIR points into it, so that temporary files the
// program makes can be counted.
const std::string& FuzzScratch();
void ClearFuzzScratch();
std::string ScratchFile(const std::string& name);
// Files left in the temporary directory that TMPDIR names.
int LeftoverTemporaryFiles();

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);
std::vector<uint8_t> Gzip(const std::vector<uint8_t>& bytes);

// A machine with the empty page and RAM allocated and the memory map as after
// start, quiet; released when it goes.
struct BareMachine {
    BareMachine();
    ~BareMachine();
    Machine& m;
};

// Runs tavo on the headless host with the build's C-BIOS ROMs for a number of
// frames, its standard output thrown away; the frames that ran, or -1 when
// the ROMs are missing.
int RunQuietMachine(std::vector<std::string> arguments, int frames);

// Standard output thrown away between the two calls (the program under test
// prints its start-up messages); nests.
void SilenceStdout();
void RestoreStdout();

template <typename F>
auto Quietly(F f) -> decltype(f()) {
    SilenceStdout();
    if constexpr (std::is_void_v<decltype(f())>) {
        f();
        RestoreStdout();
    } else {
        auto result = f();
        RestoreStdout();
        return result;
    }
}
