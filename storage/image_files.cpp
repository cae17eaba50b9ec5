#include "storage/image_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "machine/machine.h"
#include "platform/replacement_file.h"
#include "storage/temporary_files.h"

namespace {

constexpr size_t ChunkSize = 4096;
constexpr uint8_t GzipSignature[2] = {0x1F, 0x8B};

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The host may refuse writing (a read-only file or file system): the image is
// then served read-only rather than not at all. Only regular files are images.
ImageStream OpenPlainFile(const char* name) {
    ImageStream s;
    s.fd = open(name, O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (s.fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        s.fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        s.readOnly = true;
    }
    if (s.fd < 0) {
        std::printf("Cannot open image %s: %s\n", name, std::strerror(errno));
        return {};
    }
    struct stat st;
    if (fstat(s.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::printf("Cannot open image %s: not a regular file\n", name);
        close(s.fd);
        return {};
    }
    return s;
}

bool IsCompressed(int fd) {
    uint8_t head[2];
    return pread(fd, head, 2, 0) == 2 && std::memcmp(head, GzipSignature, 2) == 0;
}

// Copies the decompressed content of the image behind source into a new
// temporary file; -1 after a message when the data is damaged or the copy
// cannot be written.
int Expand(int source, const char* name, std::string& temporary) {
    int copy = dup(source);
    gzFile in = copy >= 0 ? gzdopen(copy, "rb") : nullptr;
    if (!in) {
        if (copy >= 0) close(copy);
        std::printf("Cannot expand image %s: out of resources\n", name);
        return -1;
    }
    const std::string directory = TemporaryDirectory();
    int fd = CreateTemporaryFile(directory + "/tavo-disk-", temporary);
    std::string why;
    if (fd < 0) why = "no temporary file in " + directory + ": " + std::strerror(errno);
    char buffer[ChunkSize];
    int n = 0;
    while (why.empty() && (n = gzread(in, buffer, ChunkSize)) > 0)
        if (!WriteAll(fd, buffer, size_t(n))) why = std::strerror(errno);
    int zlibError = Z_OK;
    if (why.empty() && n < 0) why = gzerror(in, &zlibError);
    if (gzclose(in) != Z_OK && why.empty()) why = "the compressed data ends too early";
    if (why.empty()) return fd;
    std::printf("Cannot expand image %s: %s\n", name, why.c_str());
    if (fd >= 0) {
        close(fd);
        RemoveTemporaryFile(temporary);
    }
    return -1;
}

bool CompressInto(gzFile out, int source) {
    char buffer[ChunkSize];
    off_t offset = 0;
    ssize_t n;
    while ((n = pread(source, buffer, ChunkSize, offset)) > 0) {
        if (gzwrite(out, buffer, unsigned(n)) != int(n)) return false;
        offset += n;
    }
    return n == 0;
}

// Writes the compressed content of source into a new file beside the image,
// makes it durable, then renames it over the image: whenever the process
// dies, the image file is either the old one or the new one, whole.
bool CompressBack(int source, const std::string& name) {
    std::string target = ResolvedTarget(name.c_str());
    std::string partial;
    int fd = CreateTemporaryFile(target + ".", partial);
    if (fd < 0) return false;
    struct stat st;
    if (stat(target.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
    int durable = dup(fd);
    gzFile out = durable >= 0 ? gzdopen(fd, "wb") : nullptr;
    bool ok = out && CompressInto(out, source);
    if (out) {
        ok = gzclose(out) == Z_OK && ok;
    } else {
        close(fd);
    }
    if (durable >= 0) {
        ok = ok && fsync(durable) == 0;
        close(durable);
    }
    ok = ok && rename(partial.c_str(), target.c_str()) == 0;
    if (!ok) {
        RemoveTemporaryFile(partial);
        return false;
    }
    KeepTemporaryFile(partial);
    SyncDirectoryOf(target);
    return true;
}

// A failed write-back keeps the changed expanded image for the user.
void WriteBack(const ImageSlot& slot) {
    bool written = CompressBack(slot.fd, slot.name);
    std::printf(written ? "OK\n" : "FAILED\n");
    if (written) {
        RemoveTemporaryFile(slot.temporary);
        return;
    }
    KeepTemporaryFile(slot.temporary);
    std::printf("The changed image %s is kept uncompressed in %s\n", slot.name.c_str(),
                slot.temporary.c_str());
}

ImageSlot* FreeSlot(Machine& m) {
    for (ImageSlot& slot : m.storage.ImageSlots)
        if (!slot.used) return &slot;
    return nullptr;
}

}  // namespace

ImageStream OpenImageFile(Machine& m, const char* name) {
    InstallStopSignals();
    ImageSlot* slot = FreeSlot(m);
    if (!slot) {
        std::printf("Cannot open image %s: too many images open\n", name);
        return {};
    }
    ImageStream s = OpenPlainFile(name);
    if (s.fd < 0) return s;
    if (!IsCompressed(s.fd)) {
        *slot = ImageSlot{true, name, "", s.fd};
        return s;
    }
    std::string temporary;
    int expanded = Expand(s.fd, name, temporary);
    close(s.fd);
    if (expanded < 0) return {};
    *slot = ImageSlot{true, name, temporary, expanded};
    return ImageStream{expanded, s.readOnly};
}

bool CloseImageFile(Machine& m, const ImageStream& stream, const char* name, bool modified) {
    for (ImageSlot& slot : m.storage.ImageSlots) {
        // The stream as well as the name: both drives may hold the same image.
        if (!slot.used || slot.fd != stream.fd || slot.name != name) continue;
        if (!slot.temporary.empty()) {
            if (modified) {
                WriteBack(slot);
            } else {
                RemoveTemporaryFile(slot.temporary);
            }
        }
        close(slot.fd);
        slot = ImageSlot{};
        return true;
    }
    return false;
}
