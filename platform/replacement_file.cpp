#include "platform/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

std::string ResolvedTarget(const char* name) {
    char resolved[PATH_MAX];
    return realpath(name, resolved) ? std::string(resolved) : std::string(name);
}

void SyncDirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

bool BeginReplacement(ReplacementFile& r, const char* target) {
    r = ReplacementFile{};
    r.target = ResolvedTarget(target);
    std::string pattern = r.target + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return false;
    struct stat st;
    // The new file keeps the old one's permissions; a new one gets the usual.
    if (stat(r.target.c_str(), &st) == 0) {
        fchmod(fd, st.st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    r.partial = pattern;
    r.file = fdopen(fd, "wb");
    if (!r.file) {
        const int error = errno;
        close(fd);
        unlink(r.partial.c_str());
        errno = error;
        return false;
    }
    return true;
}

bool CommitReplacement(ReplacementFile& r, bool durable) {
    if (!r.file) return false;
    bool ok = std::fflush(r.file) == 0 && !std::ferror(r.file);
    ok = ok && (!durable || fsync(fileno(r.file)) == 0);
    ok = std::fclose(r.file) == 0 && ok;
    r.file = nullptr;
    ok = ok && rename(r.partial.c_str(), r.target.c_str()) == 0;
    if (!ok) {
        unlink(r.partial.c_str());
        return false;
    }
    if (durable) SyncDirectoryOf(r.target);
    return true;
}

void AbandonReplacement(ReplacementFile& r) {
    if (!r.file) return;
    std::fclose(r.file);
    r.file = nullptr;
    unlink(r.partial.c_str());
}

bool ReplaceFileContent(const char* target, const void* data, size_t size, bool durable) {
    ReplacementFile r;
    if (!BeginReplacement(r, target)) return false;
    if (size > 0 && std::fwrite(data, 1, size, r.file) != size) {
        AbandonReplacement(r);
        return false;
    }
    return CommitReplacement(r, durable);
}
