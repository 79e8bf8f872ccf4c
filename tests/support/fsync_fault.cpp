// SPDX-License-Identifier: LGPL-2.1-or-later
// Preloaded, makes fsync() fail with EIO for every file whose path starts
// with $OVELIN_FSYNC_FAULT_UNDER, so that a test sees whether a program
// syncs a file there and gives up when the sync fails. Every other fsync()
// is the C library's.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    const char* under = std::getenv("OVELIN_FSYNC_FAULT_UNDER");
    if (under != nullptr && under[0] != '\0') {
        char path[PATH_MAX];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
        if (length > 0) {
            path[length] = '\0';
        }
        if (length > 0 && std::strncmp(path, under, std::strlen(under)) == 0) {
            errno = EIO;
            return -1;
        }
    }
    return real != nullptr ? real(fd) : (errno = ENOSYS, -1);
}
