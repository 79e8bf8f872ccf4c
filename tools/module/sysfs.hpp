// SPDX-License-Identifier: LGPL-2.1-or-later
// The kernel's sysfs files that the tool reads. TESSALY_SYSFS_ROOT, when set,
// names a directory that stands in for /sys, so that tests can lay out the
// files of a board.
#ifndef TESSALY_SYSFS_HPP
#define TESSALY_SYSFS_HPP

#include <optional>
#include <string>

namespace tessaly {

// The path of a file below /sys: sysfsPath("class/i2c-dev/i2c-1/name").
std::string sysfsPath(const std::string& relative);

// The first line of that file without its line feed, or nothing when it
// cannot be read.
std::optional<std::string> readSysfsLine(const std::string& relative);

}  // namespace tessaly

#endif  // TESSALY_SYSFS_HPP
