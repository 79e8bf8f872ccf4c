// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/board.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <cstring>

namespace tessaly {

namespace {

constexpr const char* kCompatiblePath = "/proc/device-tree/compatible";

// The SoCs of the Raspberry Pi boards and the pipeline each has.
struct Family {
    const char* compatible;  // one of the NUL-separated strings of "compatible"
    const char* boards;      // for messages when the device tree has no "model"
    const char* target;
    const char* emulatedName;  // the --sim-board name
};

constexpr Family kFamilies[] = {
    {"brcm,bcm2712", "Raspberry Pi 5, Pi 500 or Compute Module 5", kTargetPisp, "pi5"},
    {"brcm,bcm2711", "Raspberry Pi 4, Pi 400 or Compute Module 4", kTargetVc4, "pi4"},
    {"brcm,bcm2837", "Raspberry Pi 3, Zero 2 W or Compute Module 3", kTargetVc4, "pi3"},
    {"brcm,bcm2836", "Raspberry Pi 2", kTargetVc4, "pi2"},
    {"brcm,bcm2835", "Raspberry Pi 1, Zero or Compute Module 1", kTargetVc4, "pi1"},
};

// The --sim-board name of a machine that is not a Raspberry Pi.
constexpr const char* kNoBoardName = "none";

// The content of a device-tree file: nothing for a file that does not
// exist; a file that exists but cannot be read (a folder, no permission) is
// named with the cause in `warnings` and also gives nothing.
std::optional<std::string> readDeviceTreeFile(const std::string& path, const std::string& goingOn,
                                              std::vector<std::string>& warnings) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    std::string content;
    if (fd >= 0) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                error = errno;
                break;
            }
            if (got == 0) {
                break;
            }
            content.append(buffer, static_cast<std::size_t>(got));
        }
        close(fd);
    }
    if (error == ENOENT || error == ENOTDIR) {
        return std::nullopt;
    }
    if (error != 0) {
        warnings.push_back("cannot read " + path + ": " + std::strerror(error) + "; " + goingOn);
        return std::nullopt;
    }
    return content;
}

}  // namespace

std::optional<Board> detectBoard(std::vector<std::string>& warnings) {
    const char* override = std::getenv("TESSALY_DEVICE_TREE");
    const std::string compatiblePath = override != nullptr && override[0] != '\0' ? override : kCompatiblePath;
    const std::optional<std::string> compatible =
        readDeviceTreeFile(compatiblePath, "the board's SoC is not known from it", warnings);
    if (!compatible) {
        return std::nullopt;
    }
    for (std::size_t start = 0; start < compatible->size();) {
        std::size_t end = compatible->find('\0', start);
        if (end == std::string::npos) {
            end = compatible->size();
        }
        const std::string entry = compatible->substr(start, end - start);
        for (const Family& family : kFamilies) {
            if (entry == family.compatible) {
                std::string model = readDeviceTreeFile(compatiblePath.substr(0, compatiblePath.rfind('/') + 1) +
                                                           "model",
                                                       "the board is named after its SoC alone", warnings)
                                        .value_or("");
                model.resize(std::min(model.size(), model.find('\0')));
                model.erase(model.find_last_not_of(" \n") + 1);
                return Board{model.empty() ? family.boards : model, family.target};
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<std::optional<Board>> emulatedBoardNamed(const std::string& name) {
    for (const Family& family : kFamilies) {
        if (name == family.emulatedName) {
            return std::optional<Board>(Board{std::string(family.boards) + " (emulated)", family.target});
        }
    }
    if (name == kNoBoardName) {
        return std::optional<Board>();
    }
    return std::nullopt;
}

std::string emulatedBoardNames() {
    std::string list;
    for (const Family& family : kFamilies) {
        list += std::string(family.emulatedName) + "|";
    }
    return list + kNoBoardName;
}

}  // namespace tessaly
