// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int OpenRegularFile(const char* name, int flags, std::string& problem) {
    const int fd = open(name, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        problem = std::strerror(errno);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Waiting is harmless on a regular file; later reads block as usual.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    problem = "not a regular file";
    close(fd);
    errno = EINVAL;
    return -1;
}

std::FILE* OpenRegularFileToRead(const char* name, std::string& problem) {
    const int fd = OpenRegularFile(name, O_RDONLY, problem);
    if (fd < 0) return nullptr;
    std::FILE* f = fdopen(fd, "rb");
    if (!f) {
        problem = std::strerror(errno);
        close(fd);
    }
    return f;
}
