// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/exchange/module_lock.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "src/exchange/fault.hpp"
#include "src/exchange/words.hpp"

namespace tessaly::exchange {

namespace {

// How long a second command waits for the module, and how often it asks.
constexpr std::chrono::seconds kLockWait{3};
constexpr std::chrono::milliseconds kLockRetry{100};

constexpr char kSystemLockDir[] = "/run/lock";

// flock needs no write access: a lock file that another user created is
// locked read-only (and then keeps no id of this process).
int openLockFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EACCES) {
        const int readOnly = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (readOnly >= 0) {
            return readOnly;
        }
        errno = EACCES;
    }
    return fd;
}

// "process 1234 (tessaly)" from the id kept in the lock file, or "another
// process" when the file holds none, or that of a process that is gone.
std::string holderOf(int fd) {
    char text[32] = {};
    const ssize_t got = pread(fd, text, sizeof text - 1, 0);
    char* end = nullptr;
    const long pid = got > 0 ? std::strtol(text, &end, 10) : 0;
    // An id left by an earlier holder names a process that is gone.
    if (pid <= 0 || (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
        return "another process";
    }
    std::string holder = "process " + std::to_string(pid);
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (std::getline(comm, name) && !name.empty()) {
        holder += " (" + name + ")";
    }
    return holder;
}

void keepOwnPid(int fd) {
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) == 0) {
        const ssize_t put = pwrite(fd, pid.data(), pid.size(), 0);
        (void)put;  // the id only improves the message of a waiting command
    }
}

}  // namespace

std::optional<std::string> emulatedStatePath() {
    const char* state = std::getenv("OVELIN_SIM_STATE");
    if (state == nullptr || state[0] == '\0') {
        return std::nullopt;
    }
    for (const char* setting : {"OVELIN_SIM_BUSES", "OVELIN_SIM_EMPTY_BUSES", "OVELIN_SIM_FORBIDDEN_BUSES"}) {
        if (std::getenv(setting) != nullptr) {
            return std::string(state);
        }
    }
    return std::nullopt;
}

std::string moduleName(int bus) {
    return busNode(bus) + (emulatedStatePath() ? " (emulated)" : "");
}

std::unique_ptr<ModuleLock> ModuleLock::forModule(int bus, const Waiting& waiting) {
    if (const std::optional<std::string> state = emulatedStatePath()) {
        return forStateFile(*state, bus, moduleName(bus), waiting);
    }
    return forBus(bus, waiting);
}

std::unique_ptr<ModuleLock> ModuleLock::forBus(int bus, const Waiting& waiting) {
    const std::string name = "/tessaly-i2c-" + std::to_string(bus) + ".lock";
    std::string tried;
    const char* standIn = std::getenv("TESSALY_LOCK_DIR");
    std::vector<std::string> dirs = {standIn != nullptr && standIn[0] == '/' ? standIn : kSystemLockDir};
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* dir = std::getenv(variable);
        if (dir != nullptr && dir[0] == '/') {
            dirs.emplace_back(dir);
        }
    }
    dirs.emplace_back("/tmp");
    for (const std::string& dir : dirs) {
        const std::string path = dir + name;
        const int fd = openLockFile(path);
        if (fd >= 0) {
            return acquire(fd, path, busNode(bus), waiting);
        }
        tried += (tried.empty() ? "" : ", ") + path + ": " + errnoText(errno);
    }
    throw Fault(Fault::Kind::Lock, "cannot create a lock file for " + busNode(bus) + " (" + tried + ")");
}

std::unique_ptr<ModuleLock> ModuleLock::forStateFile(const std::string& statePath, int bus,
                                                     const std::string& module, const Waiting& waiting) {
    // The emulator puts the bus number in for the first "%d" of the path.
    std::string path = statePath;
    const std::size_t at = path.find("%d");
    if (at != std::string::npos) {
        path.replace(at, 2, std::to_string(bus));
    }
    path += ".lock";
    const int fd = openLockFile(path);
    if (fd < 0) {
        const int error = errno;
        throw Fault(Fault::Kind::Lock,
                    "cannot open the lock file '" + path + "' beside the emulated module's state file: " +
                        errnoText(error),
                    error);
    }
    return acquire(fd, path, module, waiting);
}

std::unique_ptr<ModuleLock> ModuleLock::acquire(int fd, const std::string& path, const std::string& module,
                                                const Waiting& waiting) {
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    bool told = false;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            const int error = errno;
            close(fd);
            throw Fault(Fault::Kind::Lock, "cannot lock '" + path + "': " + errnoText(error), error);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            const std::string holder = holderOf(fd);
            close(fd);
            std::string message = module;
            message += " is in use by ";
            message += holder;
            throw Fault(Fault::Kind::Busy, message, EWOULDBLOCK, holder);
        }
        if (!told && waiting) {
            waiting(module + " is in use by " + holderOf(fd) + "; waiting up to " +
                    std::to_string(kLockWait.count()) + " s");
        }
        told = true;
        // poll() rather than a sleep: the emulator's --sim-fast skips every
        // sleep of the process, which would turn this wait into a busy loop.
        poll(nullptr, 0, static_cast<int>(kLockRetry.count()));
    }
    keepOwnPid(fd);
    return std::unique_ptr<ModuleLock>(new ModuleLock(fd));
}

ModuleLock::~ModuleLock() {
    close(fd_);
}

}  // namespace tessaly::exchange
