// SPDX-License-Identifier: LGPL-2.1-or-later
#include "cli/files.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>

#include "cli/report.hpp"
#include "cli/signals.hpp"

namespace tessaly {

namespace {

// The largest input file the tool reads. Real tuning files are under 1 MiB;
// the tree of a text takes about twenty times its size in memory.
constexpr std::size_t kMebibyte = std::size_t{1024} * 1024;
constexpr std::size_t kMaxInputBytes = 16 * kMebibyte;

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

// Reads to the end, or until more than `limit` bytes have come; false on a
// read error.
bool readAtMost(int fd, std::size_t limit, std::string& out) {
    char buffer[65536];
    while (out.size() <= limit) {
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
    return true;
}

std::string limitText() {
    return std::to_string(kMaxInputBytes / kMebibyte) + " MiB";
}

// Blocks every signal while it lives, so that a file created in between is
// registered for removal before a signal can end the program.
class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &saved_);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t saved_{};
};

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The components of `path`, in order.
std::deque<std::string> components(const std::string& path) {
    std::deque<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end > start) {
            parts.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

bool isSymbolicLink(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// A symbolic link that leads nowhere: an error that names the link and each
// link it leads through, as they point, up to the path that does not exist.
[[noreturn]] void brokenLink(const std::string& path, int error) {
    if (error != ENOENT) {
        throw Failure("cannot write '" + path + "': " + errnoText(error));
    }
    std::string message = "cannot write '" + path + "': it is ";
    std::string link = path;
    // stat gave ENOENT, so the chain ends; the bound is for a chain that
    // changes meanwhile.
    for (int hop = 0; hop < 40 && isSymbolicLink(link); ++hop) {
        char to[PATH_MAX];
        const ssize_t length = readlink(link.c_str(), to, sizeof to);
        const std::string target = length > 0 ? std::string(to, static_cast<std::size_t>(length)) : "?";
        message += std::string(hop == 0 ? "" : ", ") + "a symbolic link to '" + target + "'";
        // A relative target is relative to the folder of the link.
        std::string next = target[0] == '/' ? std::string() : directoryOf(link);
        next += target;
        link = std::move(next);
    }
    throw Failure(message + ", which does not exist");
}

// The regular file that `path` names, through any symbolic links.
std::string finalFile(const std::string& path) {
    return isSymbolicLink(path) ? resolvedPath(path) : path;
}

// Makes a rename in the folder durable.
bool syncDirectory(const std::string& dir) {
    const int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = fsync(fd) == 0 || errno == EINVAL;  // a folder that cannot be synced
    const int error = errno;
    close(fd);
    errno = error;
    return synced;
}

[[noreturn]] void standardOutputFailed(int error) {
    throw Failure(error != 0 ? "write error on standard output: " + errnoText(error)
                             : std::string("write error on standard output"));
}

}  // namespace

std::string resolvedPath(const std::string& path) {
    std::string start = path;
    if (start.empty() || start[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr) {
            throw Failure("cannot tell the current folder: " + errnoText(errno));
        }
        start = std::string(cwd) + "/" + start;
    }
    constexpr int kMaxLinks = 40;  // as the kernel's limit
    int links = 0;
    std::deque<std::string> pending = components(start);
    std::string resolved;  // empty for the root
    while (!pending.empty()) {
        const std::string part = pending.front();
        pending.pop_front();
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            resolved.erase(resolved.empty() ? 0 : resolved.rfind('/'));
            continue;
        }
        std::string candidate = resolved;
        candidate.append("/").append(part);
        char target[PATH_MAX];
        const ssize_t length = readlink(candidate.c_str(), target, sizeof target - 1);
        if (length <= 0 || ++links > kMaxLinks) {
            resolved = candidate;
            continue;
        }
        const std::string link(target, static_cast<std::size_t>(length));
        const std::deque<std::string> linked = components(link);
        pending.insert(pending.begin(), linked.begin(), linked.end());
        if (link[0] == '/') {
            resolved.clear();
        }
    }
    return resolved.empty() ? "/" : resolved;
}

std::string readInputFile(const std::string& path) {
    const bool standardInput = path == "-";
    const std::string shown = standardInput ? std::string("standard input") : "'" + path + "'";
    const int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw Failure("cannot open " + shown + ": " + errnoText(errno));
    }
    struct Closer {
        int fd;
        ~Closer() {
            if (fd != STDIN_FILENO) {
                close(fd);
            }
        }
    } closer{fd};
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<unsigned long long>(info.st_size) > kMaxInputBytes) {
        throw Failure(shown + " is " + std::to_string(info.st_size) + " bytes, more than the " + limitText() +
                      " that the tool reads");
    }
    std::string content;
    int error = 0;
    duringStep("reading " + shown, [&] {
        if (S_ISREG(info.st_mode)) {
            content.reserve(static_cast<std::size_t>(info.st_size));
        }
        if (!readAtMost(fd, kMaxInputBytes, content)) {
            error = errno;
        }
    });
    if (error != 0) {
        throw Failure("cannot read " + shown + ": " + errnoText(error));
    }
    if (content.size() > kMaxInputBytes) {
        throw Failure(shown + " holds more than the " + limitText() + " that the tool reads");
    }
    return content;
}

void writeStandardOutput(const std::string& text) {
    errno = 0;
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        standardOutputFailed(errno);
    }
}

void finishStandardOutput() {
    // The reason of a write that failed earlier may be lost by now.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (!flushed || std::ferror(stdout)) {
        standardOutputFailed(flushed ? 0 : errno);
    }
    // A standard output that was closed from the start had nothing to lose.
    if (std::fclose(stdout) != 0 && errno != EBADF) {
        standardOutputFailed(errno);
    }
}

Output::Output(std::string path) : path_(std::move(path)) {
    if (path_.empty() || path_ == "-") {
        return;
    }
    struct stat info {};
    if (stat(path_.c_str(), &info) != 0) {
        const int error = errno;
        if (isSymbolicLink(path_)) {
            brokenLink(path_, error);
        }
        // A new name; where it cannot be made, mkostemp says why.
        kind_ = Kind::Replaced;
        target_ = path_;
        createTemporary(nullptr);
    } else if (S_ISDIR(info.st_mode)) {
        fail(EISDIR);
    } else if (S_ISREG(info.st_mode)) {
        kind_ = Kind::Replaced;
        target_ = finalFile(path_);
        createTemporary(&info);
    } else {
        // Opened through the path itself, which also follows the links that
        // /proc gives for a descriptor (/dev/stdout on a pipe).
        kind_ = Kind::Direct;
        target_ = path_;
        openDirect(S_ISSOCK(info.st_mode));
    }
}

Output::~Output() {
    discard();
}

void Output::fail(int error) {
    discard();
    throw Failure("cannot write '" + path_ + "': " + errnoText(error));
}

void Output::createTemporary(const struct stat* existing) {
    const std::string base = target_.substr(directoryOf(target_).size());
    std::string temp = directoryOf(target_) + "." + base + ".XXXXXX";
    {
        const SignalsBlocked blocked;
        fd_ = mkostemp(&temp[0], O_CLOEXEC);
        if (fd_ < 0) {
            fail(errno);
        }
        tempPath_ = temp;
        removeOnSignal(tempPath_);
    }
    if (existing == nullptr) {
        // mkostemp gives mode 0600; a new file gets the usual mode.
        const mode_t mask = umask(0);
        umask(mask);
        if (fchmod(fd_, 0666 & ~mask) != 0) {
            fail(errno);
        }
        return;
    }
    // The owner and group where the process may set them, else the group
    // alone; then the permission bits, which a change of owner may clear.
    if (fchown(fd_, existing->st_uid, existing->st_gid) != 0 && fchown(fd_, static_cast<uid_t>(-1), existing->st_gid) != 0) {
        errno = 0;  // the file keeps the process's group
    }
    if (fchmod(fd_, existing->st_mode & 07777) != 0) {
        fail(errno);
    }
}

void Output::openDirect(bool socket) {
    if (!socket) {
        fd_ = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            fail(errno);
        }
        return;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (target_.size() >= sizeof address.sun_path) {
        fail(ENAMETOOLONG);
    }
    std::memcpy(address.sun_path, target_.c_str(), target_.size() + 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        fail(errno);
    }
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
    if (kind_ == Kind::StandardOutput) {
        writeStandardOutput(data);
        return;
    }
    if (!writeAll(fd_, data.data(), data.size()) || (kind_ == Kind::Replaced && fsync(fd_) != 0)) {
        fail(errno);
    }
    const int closed = close(fd_);
    fd_ = -1;
    if (closed != 0) {
        fail(errno);
    }
    if (kind_ == Kind::Direct) {
        return;
    }
    {
        const SignalsBlocked blocked;
        if (rename(tempPath_.c_str(), target_.c_str()) != 0) {
            fail(errno);
        }
        forgetRemoveOnSignal();
        tempPath_.clear();
    }
    if (!syncDirectory(directoryOf(target_))) {
        throw Failure("'" + path_ + "' was replaced, but its folder could not be flushed to disk: " +
                      errnoText(errno));
    }
}

}  // namespace tessaly
