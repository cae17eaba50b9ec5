// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include "machine/machine.h"
#include "storage/image_files.h"
#include "storage/storage.h"

// A tape is a regular file, opened as disk images are: created when missing,
// never truncated, read-only when the host or another program says so.
bool OpenTapeImage(Machine& m, const char* name, bool quiet) {
    CloseTapeImage(m);
    const ImageStream s = OpenImageSource(name, "tape", quiet);
    if (s.fd < 0) return false;
    std::FILE* f = fdopen(s.fd, s.readOnly ? "rb" : "r+b");
    if (!f) {
        close(s.fd);
        return false;
    }
    m.storage.TapeStream = f;
    m.storage.TapeAtEnd = false;
    m.storage.TapeWriting = false;
    m.storage.TapeSearching = false;
    return true;
}

void CloseTapeImage(Machine& m) {
    if (m.storage.TapeStream) std::fclose(m.storage.TapeStream);
    m.storage.TapeStream = nullptr;
    m.storage.TapeSearching = false;
}
