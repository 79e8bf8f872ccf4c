// SPDX-License-Identifier: LGPL-2.1-or-later
// The state file of preload mode: the stored blob, byte for byte.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "real_libc.hpp"
#include "preload_io.hpp"

namespace ovelin_sim::core {

namespace {

constexpr char kSymlinkRefused[] = "is a symbolic link, which the emulator does not follow";

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

bool isSymlink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool writeAll(int fd, const Bytes& blob) {
    std::size_t done = 0;
    while (done < blob.size()) {
        const ssize_t put = real::write()(fd, blob.data() + done, blob.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            if (put == 0) {
                errno = EIO;
            }
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

std::string failure(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// fsync, or the failure that the fault knob stages.
bool sync(int fd, const std::function<bool()>& syncFails) {
    if (syncFails && syncFails()) {
        errno = EIO;
        return false;
    }
    return ::fsync(fd) == 0;
}

}  // namespace

std::optional<Bytes> readStateFile(const std::string& path, int* error, std::string* reason) {
    const int fd = real::open()(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        *error = errno;
        *reason = *error == ELOOP && isSymlink(path) ? "the state file " + path + " " + kSymlinkRefused
                                                     : failure("cannot read the state file " + path, *error);
        return std::nullopt;
    }
    Bytes blob;
    std::vector<uint8_t> chunk(65536);
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *error = errno;
            *reason = failure("cannot read the state file " + path, *error);
            real::close()(fd);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        blob.insert(blob.end(), chunk.begin(), chunk.begin() + got);
    }
    real::close()(fd);
    return blob;
}

bool writeStateFile(const std::string& path, const Bytes& blob, std::string* reason,
                    const std::function<bool()>& syncFails) {
    // Refused rather than replaced: a link there was put there by someone.
    if (isSymlink(path)) {
        *reason = "the state file " + path + " " + kSymlinkRefused;
        return false;
    }
    // A temporary file of a name nobody can foresee, in the same folder, so
    // that the rename replaces the state file at once: a reader sees the old
    // content or the new one, never a part.
    const std::string folder = folderOf(path);
    std::string temporary = folder + "/." + nameOf(path) + ".XXXXXX";
    const int fd = ::mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0) {
        *reason = failure("cannot write the state file " + path + ": cannot create a file in " + folder, errno);
        return false;
    }
    if (!writeAll(fd, blob) || !sync(fd, syncFails)) {
        *reason = failure("cannot write the state file " + path, errno);
        real::close()(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    if (real::close()(fd) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
        *reason = failure("cannot write the state file " + path, errno);
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself lasts once the folder is on disk.
    const int dir = real::open()(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || !sync(dir, syncFails)) {
        *reason = failure("cannot write the state file " + path + ": cannot sync its folder " + folder, errno);
        if (dir >= 0) {
            real::close()(dir);
        }
        return false;
    }
    real::close()(dir);
    return true;
}

}  // namespace ovelin_sim::core
