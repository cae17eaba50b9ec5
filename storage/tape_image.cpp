#include <cerrno>

#include "machine/machine.h"
#include "storage/storage.h"

bool OpenTapeImage(Machine& m, const char* name) {
    CloseTapeImage(m);
    std::FILE* f = std::fopen(name, "r+b");
    if (!f) {
        // Appending creates a missing file and never truncates an existing one.
        std::FILE* created = std::fopen(name, "ab");
        if (created) std::fclose(created);
        f = std::fopen(name, "r+b");
    }
    // A tape the host will not let us write is still read; writes then fail.
    if (!f && (errno == EACCES || errno == EROFS || errno == EPERM)) f = std::fopen(name, "rb");
    if (!f) return false;
    std::rewind(f);
    m.storage.TapeStream = f;
    m.storage.TapeAtEnd = false;
    m.storage.TapeWriting = false;
    return true;
}

void CloseTapeImage(Machine& m) {
    if (m.storage.TapeStream) std::fclose(m.storage.TapeStream);
    m.storage.TapeStream = nullptr;
}
