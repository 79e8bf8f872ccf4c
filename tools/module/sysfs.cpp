// SPDX-License-Identifier: LGPL-2.1-or-later
#include "module/sysfs.hpp"

#include <cstdlib>
#include <fstream>

namespace tessaly {

std::string sysfsPath(const std::string& relative) {
    const char* root = std::getenv("TESSALY_SYSFS_ROOT");
    // An empty variable counts as unset. With the root "/tmp/board", "class/x" becomes
    // "/tmp/board/class/x".
    return std::string(root != nullptr && root[0] != '\0' ? root : "/sys") + "/" + relative;
}

std::optional<std::string> readSysfsLine(const std::string& relative) {
    std::ifstream file(sysfsPath(relative));
    std::string line;
    // An empty file gives nothing, whereas a file whose first line is blank gives an empty string.
    if (!file || !std::getline(file, line)) {
        return std::nullopt;
    }
    return line;
}

}  // namespace tessaly
