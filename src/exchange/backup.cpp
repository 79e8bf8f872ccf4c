// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/exchange/backup.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "src/exchange/fault.hpp"
#include "src/exchange/state_dir.hpp"
#include "src/exchange/words.hpp"

namespace tessaly::exchange {

namespace {

// Later backups within one second get "_02", "_03" and so on up to "_99":
// "_" sorts after the "." of the first one's ".json", and two digits sort
// in order, so that the names sort in the order the backups were made.
constexpr int kMaxSameSecond = 99;

// Attempt 1 gives an empty suffix, 2 gives "_02" and 99 gives "_99". Attempts stay within
// kMaxSameSecond, so the longest result is three characters and a terminator, which fits the
// buffer.
std::string sameSecondSuffix(int attempt) {
    if (attempt == 1) {
        return {};
    }
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "_%02d", attempt);
    return suffix;
}

// Uses local time to the second, so two calls within one second with the same bus and version give
// the same name; saveBackup tells them apart by suffix. A missing version is written as "unknown".
std::string baseName(const std::string& bus, std::optional<std::uint32_t> version) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char when[32];
    std::strftime(when, sizeof when, "%Y%m%d-%H%M%S", &local);
    return "tuning-" + std::string(when) + "-" + bus + "-" + (version ? hexWord(*version) : "unknown");
}

// write() may take only part of the text: if 4 of 10 bytes go out, the next call starts at offset
// 4 with 6 left. An interrupted call is repeated from the same offset. On false, errno still holds
// the cause for the caller; empty text succeeds without a write.
bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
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

// Syncing the directory makes the new name itself last through a power cut. This is best effort:
// the contents are already synced by then, so a failure here doesn't fail the backup.
void syncFolder(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

std::string backupBusLabel(int bus, bool emulated) {
    return "i2c-" + std::to_string(bus) + (emulated ? "-emulated" : "");
}

std::string backupsDir() {
    return stateDir("set XDG_STATE_HOME (or HOME) to a folder where the backup can be kept") + "/backups";
}

std::string saveBackup(const std::string& text, const std::string& busLabel, std::optional<std::uint32_t> version) {
    const std::string dir = backupsDir();
    makeDirectories(dir, "for the backup");
    const std::string base = dir + "/" + baseName(busLabel, version);
    for (int attempt = 1; attempt <= kMaxSameSecond; ++attempt) {
        std::string path = base + sameSecondSuffix(attempt) + ".json";
        // O_EXCL makes creating the file the test for a free name, so two processes can't both
        // take it. An existing name just moves on to the next suffix.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            const int error = errno;
            throw Fault(Fault::Kind::Backup, "cannot create the backup '" + path + "': " + errnoText(error), error);
        }
        if (!writeAll(fd, text) || fsync(fd) != 0) {
            // Copied before close() and unlink(), which may overwrite errno. The incomplete file
            // is then removed.
            const int error = errno;
            close(fd);
            unlink(path.c_str());
            throw Fault(Fault::Kind::Backup, "cannot write the backup '" + path + "': " + errnoText(error), error);
        }
        // Some filesystems report a write error only at close, so this counts as a failed backup
        // too.
        if (close(fd) != 0) {
            const int error = errno;
            unlink(path.c_str());
            throw Fault(Fault::Kind::Backup, "cannot write the backup '" + path + "': " + errnoText(error), error);
        }
        syncFolder(dir);
        return path;
    }
    throw Fault(Fault::Kind::Backup, "cannot create the backup '" + base + ".json': too many backups within one second");
}

}  // namespace tessaly::exchange
