// The state file of preload mode: the stored blob, byte for byte.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "real_libc.hpp"
#include "preload_io.hpp"

namespace ovelin_sim::core {

std::optional<Bytes> readStateFile(const std::string& path, int* error) {
    const int fd = real::open()(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return std::nullopt;
    }
    Bytes blob;
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *error = errno;
            real::close()(fd);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        blob.insert(blob.end(), chunk, chunk + got);
    }
    real::close()(fd);
    return blob;
}

bool writeStateFile(const std::string& path, const Bytes& blob) {
    // A reader sees the old content or the new one, never a part.
    const std::string temporary = path + ".tmp." + std::to_string(::getpid());
    const int fd = real::open()(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    std::size_t done = 0;
    while (done < blob.size()) {
        const ssize_t put = real::write()(fd, blob.data() + done, blob.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            break;
        }
        done += static_cast<std::size_t>(put);
    }
    const bool complete = real::close()(fd) == 0 && done == blob.size();
    if (!complete || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace ovelin_sim::core
