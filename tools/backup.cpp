// SPDX-License-Identifier: LGPL-2.1-or-later
#include "backup.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "report.hpp"
#include "simulate.hpp"
#include "state_dir.hpp"

namespace tessaly {

namespace {

// Two backups within one second get "-2", "-3" and so on.
constexpr int kMaxSameSecond = 100;

// Builds the file name without folder and ".json". The clock is read to the second, so two calls
// within one second for the same bus and version give the same name; saveBackup tells such files
// apart with its counter.
std::string baseName(const std::string& bus, std::optional<std::uint32_t> version) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char when[32];
    std::strftime(when, sizeof when, "%Y%m%d-%H%M%S", &local);
    // Without a version the word stays "unknown". The formatted form is "0x" and eight digits,
    // eleven bytes with its terminator, so both fit.
    char word[16] = "unknown";
    if (version) {
        std::snprintf(word, sizeof word, "0x%08x", unsigned{*version});
    }
    return "tuning-" + std::string(when) + "-" + bus + "-" + word;
}

// Returns true only when the whole text has been handed to the kernel; an empty text succeeds
// without a write.
bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // One write may take fewer bytes than asked, so each round goes on from `done`. A call
        // interrupted by a signal is repeated, and a result of zero counts as a failure so that
        // the loop cannot spin.
        const ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Syncing a file does not make its entry in the folder durable, hence this second sync. Its result
// is ignored: the backup is already complete by then.
void syncFolder(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// `word` as one word for the shell: as it is when it holds no character the
// shell treats specially, else in double quotes (so that the command can be
// shown in single quotes).
std::string shellWord(const std::string& word) {
    // An empty word is not plain: it becomes a pair of quotes, since the shell would otherwise
    // drop the argument.
    const bool plain = !word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                               "0123456789_./:=+,@%-") == std::string::npos;
    if (plain) {
        return word;
    }
    std::string quoted = "\"";
    for (const char c : word) {
        // These four stay special inside double quotes, so a$b comes out as "a\$b".
        if (std::strchr("\"$`\\", c) != nullptr) {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// Whether `path` is the emulator's default state file.
bool isDefaultState(const std::string& path) {
    try {
        // Compares the text of the paths. Another spelling of the same file counts as different,
        // and restoreCommand then names it explicitly.
        return path == defaultStatePath();
    } catch (const Failure&) {
        return false;  // no default without a home folder
    }
}

}  // namespace

std::string restoreCommand(const std::string& path, const ModuleTarget& target) {
    std::string command = "tessaly write";
    if (target.simulated) {
        command += " --simulate";
        // Only an emulated target leaves bus 1 unsaid; bus 3 gives "tessaly write --simulate --bus
        // 3 --raw --no-backup PATH". A real target has its bus named whatever the number.
        if (target.bus != 1) {
            command += " --bus " + std::to_string(target.bus);
        }
        const SimulateOptions simulation = simulationInForce();
        if (simulation.fast) {
            command += " --sim-fast";
        }
        if (!simulation.statePath.empty() && !isDefaultState(simulation.statePath)) {
            command += " --sim-state " + shellWord(simulation.statePath);
        }
    } else {
        command += " --bus " + std::to_string(target.bus);
    }
    return command + " --raw --no-backup " + shellWord(path);
}

std::string backupsDir() {
    return stateDir("give --no-backup to store without a backup") + "/backups";
}

std::string saveBackup(const std::string& text, const std::string& bus, std::optional<std::uint32_t> version) {
    const std::string dir = backupsDir();
    // The folder has to exist first, because O_CREAT makes the file but not the folders above it.
    makeDirectories(dir, "for the backup");
    const std::string base = dir + "/" + baseName(bus, version);
    for (int attempt = 1; attempt <= kMaxSameSecond; ++attempt) {
        std::string path = base + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ".json";
        // O_EXCL makes the test for an existing name and the creation one step, so two runs at the
        // same moment cannot take the same file.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a taken name leads to the next attempt, "-2" after the plain one; other errors end
        // the search at once.
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            throw Failure("cannot create the backup '" + path + "': " + errnoText(errno));
        }
        if (!writeAll(fd, text) || fsync(fd) != 0) {
            // Kept before the cleanup, since close and unlink may change errno. The incomplete
            // file is removed so that it is not mistaken for a usable backup.
            const int error = errno;
            close(fd);
            unlink(path.c_str());
            throw Failure("cannot write the backup '" + path + "': " + errnoText(error));
        }
        // Closing can still report a write error. The descriptor is not closed a second time after
        // that.
        if (close(fd) != 0) {
            const int error = errno;
            unlink(path.c_str());
            throw Failure("cannot write the backup '" + path + "': " + errnoText(error));
        }
        syncFolder(dir);
        return path;
    }
    throw Failure("cannot create the backup '" + base + ".json': too many backups within one second");
}

}  // namespace tessaly
