// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fuzz/fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "machine/bus.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "tests/support/machine_session.h"

namespace fs = std::filesystem;

// Asking for more bytes than remain gives what remains and never reads past the end: with 10 bytes
// left, Take(18) returns 10 and leaves the input empty.
std::vector<uint8_t> FuzzInput::Take(size_t n) {
    if (n > size_ - pos_) n = size_ - pos_;
    std::vector<uint8_t> bytes(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return bytes;
}

const std::string& FuzzScratch() {
    // Never destroyed: the exit handler that removes it runs after static
    // destructors of its own time.
    static const std::string& dir = *new std::string([] {
        std::string pattern = (fs::temp_directory_path() / "tavo-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        fs::create_directory(pattern + "/tmp");
        // Temporary files made through TMPDIR land in the tmp folder, which LeftoverTemporaryFiles
        // counts and ExpansionsBounded inspects.
        setenv("TMPDIR", (pattern + "/tmp").c_str(), 1);
        std::atexit([] { std::error_code e; fs::remove_all(FuzzScratch(), e); });
        return pattern;
    }());
    return dir;
}

// Everything but the tmp folder is removed, then tmp is emptied, so the folder TMPDIR names still
// exists for the next input. Errors are ignored.
void ClearFuzzScratch() {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(FuzzScratch(), ignored))
        if (entry.path().filename() != "tmp") fs::remove_all(entry.path(), ignored);
    for (const auto& entry : fs::directory_iterator(FuzzScratch() + "/tmp", ignored))
        fs::remove_all(entry.path(), ignored);
}

std::string ScratchFile(const std::string& name) {
    return FuzzScratch() + "/" + name;
}

int LeftoverTemporaryFiles() {
    int count = 0;
    std::error_code ignored;
    for (auto it = fs::directory_iterator(FuzzScratch() + "/tmp", ignored);
         it != fs::directory_iterator(); ++it)
        count++;
    return count;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    // A path that cannot be opened stops the run. An empty vector leaves an empty file.
    if (!file) std::abort();
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    return bytes;
}

std::vector<uint8_t> Gzip(const std::vector<uint8_t>& bytes) {
    // The extra 32 bytes leave room for the gzip header and trailer, which are larger than the
    // wrapper compressBound allows for.
    uLongf length = compressBound(uLong(bytes.size())) + 32;
    std::vector<uint8_t> packed(length);
    z_stream z{};
    // A window of 15 + 16 makes deflate write gzip format rather than zlib format. One Z_FINISH
    // call compresses everything into the buffer, which is then cut to total_out.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = uInt(bytes.size());
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    return packed;
}

// The machine has 8 RAM blocks and no cartridges. Memory is allocated before the map is built and
// the bus connected, and a failed allocation stops the run.
BareMachine::BareMachine() : m(*new Machine) {
    m.options.verbose = 0;
    m.options.ram = 8;
    m.options.cartA = nullptr;
    m.options.cartB = nullptr;
    if (!AllocateEmptyPage(m) || !AllocateRamBlocks(m)) std::abort();
    InitializeMemoryMap(m);
    ConnectBus(m);
}

BareMachine::~BareMachine() {
    ReleaseMachineMemory(m);
    delete &m;
}

namespace {

int savedStdout = -1;
int silenceDepth = 0;

}  // namespace

void SilenceStdout() {
    // Calls nest: only the outermost one redirects descriptor 1 to /dev/null, after flushing so
    // buffered text still reaches the real stdout. Each call needs a matching RestoreStdout.
    if (silenceDepth++ > 0) return;
    std::fflush(stdout);
    savedStdout = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
}

void RestoreStdout() {
    // Only the call that brings the depth back to zero puts the saved descriptor back.
    if (--silenceDepth > 0) return;
    std::fflush(stdout);
    dup2(savedStdout, 1);
    close(savedStdout);
}

int RunQuietMachine(std::vector<std::string> arguments, int frames) {
    // The result is -1 without the CBIOS ROMs, otherwise the frames the session ran with its
    // output silenced.
    if (!HaveCbiosRoms()) return -1;
    MachineRun run;
    run.arguments = std::move(arguments);
    run.frames = frames;
    RunMachineSession(run, [](const std::function<int()>& main) { return Quietly(main); });
    return run.framesRun;
}
