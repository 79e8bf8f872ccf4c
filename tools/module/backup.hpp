// SPDX-License-Identifier: LGPL-2.1-or-later
// Backups of the module's tuning file, kept before it is replaced.
#ifndef TESSALY_BACKUP_HPP
#define TESSALY_BACKUP_HPP

#include <cstdint>
#include <optional>
#include <string>

#include "module/module_options.hpp"

namespace tessaly {

// $XDG_STATE_HOME/tessaly/backups, or ~/.local/state/tessaly/backups.
std::string backupsDir();

// Keeps `text` as a new file in backupsDir(), created 0600 and synced, and
// gives its path. The name tells the time, the bus and the module's version
// word apart: tuning-20261224-101500-i2c-1-0x00010006.json, with
// "-emulated" after the bus for the emulated module; later ones within the
// same second end in "_02.json", "_03.json" and so on, so that the names
// sort in the order made. Never replaces a file. Throws Failure naming the
// path and the cause.
std::string saveBackup(const std::string& text, const std::string& bus, std::optional<std::uint32_t> version);

// The command that stores the backup at `path` on the target's module again,
// byte for byte: "tessaly write --bus N --raw --no-backup PATH", for the
// emulated module "tessaly write --simulate [--bus N] [--sim-fast]
// [--sim-state FILE] --raw --no-backup PATH" with only the options that
// differ from the defaults. --raw skips the checks, which a backup need not
// pass; --no-backup, since what a failed update left on the module may not
// even be readable. Words are quoted as singleQuotedShellWord() quotes them.
std::string restoreCommand(const std::string& path, const ModuleTarget& target);

}  // namespace tessaly

#endif  // TESSALY_BACKUP_HPP
