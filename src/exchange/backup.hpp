// SPDX-License-Identifier: LGPL-2.1-or-later
// Backups of the module's tuning file, kept before it is replaced: the same
// folder and names whichever front end makes them.
#ifndef TESSALY_EXCHANGE_BACKUP_HPP
#define TESSALY_EXCHANGE_BACKUP_HPP

#include <cstdint>
#include <optional>
#include <string>

namespace tessaly::exchange {

// $XDG_STATE_HOME/tessaly/backups, or ~/.local/state/tessaly/backups.
std::string backupsDir();

// How a backup's name tells the bus: "i2c-1", "i2c-1-emulated".
std::string backupBusLabel(int bus, bool emulated);

// Keeps `text` as a new file in backupsDir(), created 0600 and synced with
// its folder, and gives its path. The name tells the time, the bus and the
// module's version word apart: tuning-20261224-101500-i2c-1-0x00010006.json;
// later ones within the same second end in "_02.json", "_03.json" and so
// on, so that the names sort in the order made. Never replaces a file.
// Throws Fault (Backup or StateDir) naming the path and the cause.
std::string saveBackup(const std::string& text, const std::string& busLabel, std::optional<std::uint32_t> version);

}  // namespace tessaly::exchange

#endif  // TESSALY_EXCHANGE_BACKUP_HPP
