// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/replacement_file.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "storage/temporary_files.h"

namespace {

std::string UserName(uid_t uid) {
    const passwd* user = getpwuid(uid);
    return user ? user->pw_name : "user " + std::to_string(uid);
}

std::string GroupName(gid_t gid) {
    const group* g = getgrgid(gid);
    return g ? g->gr_name : "group " + std::to_string(gid);
}

void AddNotice(std::string& notice, const std::string& text) {
    notice += (notice.empty() ? "" : "; ") + text;
}

// Why a file of this kind at the name may not be replaced or written; empty
// when it may.
std::string Refusal(const struct stat& st, OtherUsersFile others) {
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    // Root can keep the owner; anyone else would take the file over.
    if (others == OtherUsersFile::Refuse && st.st_uid != geteuid() && geteuid() != 0)
        return "it belongs to " + UserName(st.st_uid);
    return {};
}

// The new file takes the old one's place: same mode, and the same owner and
// group where the process may give them; what it cannot keep is noted.
void TakeOver(int fd, const struct stat& old, std::string& notice) {
    const bool ownerKept = old.st_uid == geteuid() || fchown(fd, old.st_uid, gid_t(-1)) == 0;
    const bool groupKept = old.st_gid == getegid() || fchown(fd, uid_t(-1), old.st_gid) == 0;
    if (!ownerKept)
        AddNotice(notice, "it now belongs to " + UserName(geteuid()) + " instead of " + UserName(old.st_uid));
    if (!groupKept)
        AddNotice(notice, "its group is now " + GroupName(getegid()) + " instead of " + GroupName(old.st_gid));
    fchmod(fd, old.st_mode & 07777);   // after the owner: a change of owner clears set-id bits
    if (old.st_nlink > 1)
        AddNotice(notice, "its " + std::to_string(old.st_nlink - 1) +
                              " other hard link(s) keep the old content");
}

constexpr const char* NameTaken = "the name is taken";

// Renames from to to unless something has the name to by then; errno EEXIST
// when it has. A file system without the exclusive rename gets a hard link
// (which never replaces either) and the removal of the old name.
bool PutInPlaceIfFree(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (link(from.c_str(), to.c_str()) != 0) return false;
    unlink(from.c_str());
    return true;
}

void NewFileMode(int fd) {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

}  // namespace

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

bool BeginReplacement(ReplacementFile& r, const char* target, OtherUsersFile others) {
    r = ReplacementFile{};
    r.target = target;
    struct stat old;
    const bool existed = lstat(target, &old) == 0;
    if (!existed && errno != ENOENT) {
        r.problem = std::strerror(errno);
        return false;
    }
    if (existed) r.problem = Refusal(old, others);
    if (!r.problem.empty()) {
        errno = EPERM;
        return false;
    }
    const int fd = CreateTemporaryFile(PartialStem(r.target), r.partial);
    if (fd < 0) {
        r.problem = std::strerror(errno);
        return false;
    }
    if (existed) TakeOver(fd, old, r.notice);
    else NewFileMode(fd);
    r.file = fdopen(fd, "wb");
    if (!r.file) {
        const int error = errno;
        close(fd);
        RemoveTemporaryFile(r.partial);
        r.problem = std::strerror(error);
        errno = error;
        return false;
    }
    return true;
}

bool BeginNewFile(ReplacementFile& r, const char* target) {
    struct stat st;
    if (lstat(target, &st) == 0) {
        r = ReplacementFile{};
        r.target = target;
        r.problem = NameTaken;
        r.nameTaken = true;
        return false;
    }
    if (!BeginReplacement(r, target)) return false;
    r.newFile = true;
    return true;
}

bool CommitReplacement(ReplacementFile& r, bool durable) {
    if (!r.file) return false;
    bool ok = std::fflush(r.file) == 0 && !std::ferror(r.file);
    ok = ok && (!durable || fsync(fileno(r.file)) == 0);
    ok = std::fclose(r.file) == 0 && ok;
    r.file = nullptr;
    // The rename replaces whatever has the name by now, a link included: it
    // never writes through one. A new file replaces nothing.
    ok = ok && (r.newFile ? PutInPlaceIfFree(r.partial, r.target) : rename(r.partial.c_str(), r.target.c_str()) == 0);
    if (!ok) {
        const int error = errno;
        r.nameTaken = r.newFile && error == EEXIST;
        r.problem = r.nameTaken ? NameTaken : std::strerror(error);
        RemoveTemporaryFile(r.partial);
        errno = error;
        return false;
    }
    KeepTemporaryFile(r.partial);
    if (durable) SyncDirectoryOf(r.target);
    return true;
}

void AbandonReplacement(ReplacementFile& r) {
    if (!r.file) return;
    std::fclose(r.file);
    r.file = nullptr;
    RemoveTemporaryFile(r.partial);
}

bool ReplaceFileContent(const char* target, const void* data, size_t size, bool durable,
                        std::string* problem) {
    ReplacementFile r;
    bool ok = BeginReplacement(r, target);
    if (ok && size > 0 && std::fwrite(data, 1, size, r.file) != size) {
        r.problem = std::strerror(errno);
        AbandonReplacement(r);
        ok = false;
    }
    ok = ok && CommitReplacement(r, durable);
    if (problem) *problem = r.problem;
    return ok;
}

std::FILE* OpenOutputStream(const char* name, bool create, std::string& problem) {
    const int flags = (create ? O_WRONLY | O_CREAT : O_RDWR) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const int fd = open(name, flags, 0666);
    if (fd < 0) {
        const int error = errno;
        struct stat st;
        problem = lstat(name, &st) == 0 && S_ISLNK(st.st_mode) ? "it is a symbolic link" : std::strerror(error);
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) problem = std::strerror(errno);
    else if (S_ISREG(st.st_mode)) problem = Refusal(st, OtherUsersFile::Refuse);
    else if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode))
        problem = "it is not a file, terminal or device";
    if (problem.empty() && create && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0)
        problem = std::strerror(errno);
    // Opened without waiting; written as any file is from here on.
    if (problem.empty()) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = problem.empty() ? fdopen(fd, create ? "wb" : "r+b") : nullptr;
    if (!f) {
        if (problem.empty()) problem = std::strerror(errno);
        close(fd);
    }
    return f;
}
