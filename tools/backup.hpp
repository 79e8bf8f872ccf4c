// SPDX-License-Identifier: LGPL-2.1-or-later
// Backups of the module's tuning file, kept before it is replaced.
#ifndef TESSALY_BACKUP_HPP
#define TESSALY_BACKUP_HPP

#include <cstdint>
#include <optional>
#include <string>

namespace tessaly {

// $XDG_STATE_HOME/tessaly/backups, or ~/.local/state/tessaly/backups.
std::string backupsDir();

// Keeps `text` as a new file in backupsDir(), created 0600 and synced, and
// gives its path. The name tells the time, the bus and the module's version
// word apart: tuning-20261224-101500-i2c-1-0x00010006.json, with
// "-emulated" after the bus for the emulated module. Never replaces a file.
// Throws Failure naming the path and the cause.
std::string saveBackup(const std::string& text, const std::string& bus, std::optional<std::uint32_t> version);

}  // namespace tessaly

#endif  // TESSALY_BACKUP_HPP
