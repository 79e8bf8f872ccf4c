/*
 * Reads whole inputs into memory and writes outputs through POSIX descriptors, turning a failed
 * open, read or write into a Failure with the errno text. In an Output, an empty path_ means
 * standard output, while fd_ and tempPath_ describe a temporary file that is still pending. The
 * constructor creates that file and registers it for removal on a signal, and commit() or
 * discard() ends both. discard() tests the two fields separately, so it can run at any stage, and
 * again from the destructor.
 */
#include "files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "report.hpp"
#include "signals.hpp"

namespace tessaly {

namespace {

// write() may take fewer bytes than asked, so the loop advances by what was taken. On false, errno
// still holds the cause for the caller's message.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t done = write(fd, data, size);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

bool readAll(int fd, std::string& out) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

std::string readInputFile(const std::string& path) {
    std::string content;
    if (path == "-") {
        if (!readAll(STDIN_FILENO, content)) {
            throw Failure("cannot read standard input: " + errnoText(errno));
        }
        return content;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw Failure("cannot open '" + path + "': " + errnoText(errno));
    }
    const bool ok = readAll(fd, content);
    // Kept before close(), which may overwrite errno.
    const int error = errno;
    close(fd);
    if (!ok) {
        throw Failure("cannot read '" + path + "': " + errnoText(error));
    }
    return content;
}

Output::Output(std::string path) : path_(std::move(path)) {
    if (path_.empty() || path_ == "-") {
        path_.clear();
        return;
    }
    const std::size_t slash = path_.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    // For "out/a.json" the pattern is "out/.a.json.XXXXXX". mkostemp fills in the X's in place, so
    // tempPath_ then holds the real name.
    tempPath_ = dir + "." + base + ".XXXXXX";
    fd_ = mkostemp(&tempPath_[0], O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        tempPath_.clear();
        throw Failure("cannot write '" + path_ + "': " + errnoText(error));
    }
    removeOnSignal(tempPath_);
    // mkostemp gives mode 0600; a new output file gets the usual mode.
    const mode_t mask = umask(0);
    // umask can only be read by setting it, hence the pair of calls. A mask of 022 gives mode
    // 0644.
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
}

Output::~Output() {
    discard();
}

std::string Output::name() const {
    return path_.empty() ? std::string("standard output") : "'" + path_ + "'";
}

void Output::discard() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        unlink(tempPath_.c_str());
        forgetRemoveOnSignal();
        tempPath_.clear();
    }
}

void Output::commit(const std::string& data) {
    if (path_.empty()) {
        std::fwrite(data.data(), 1, data.size(), stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            throw Failure("writing to standard output failed: " + errnoText(errno));
        }
        return;
    }
    if (!writeAll(fd_, data.data(), data.size()) || fsync(fd_) != 0) {
        const int error = errno;
        discard();
        throw Failure("cannot write '" + path_ + "': " + errnoText(error));
    }
    const int closed = close(fd_);
    // Cleared even when close() failed, so that discard() does not close the same descriptor
    // number again.
    fd_ = -1;
    if (closed != 0 || rename(tempPath_.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        discard();
        throw Failure("cannot write '" + path_ + "': " + errnoText(error));
    }
    // After the rename the temporary name is gone; with tempPath_ empty, the destructor has
    // nothing to unlink.
    forgetRemoveOnSignal();
    tempPath_.clear();
}

}  // namespace tessaly
