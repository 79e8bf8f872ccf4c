// SPDX-License-Identifier: LGPL-2.1-or-later
// How the tool tells the way back from a backup of the module's tuning file
// (src/exchange/backup.hpp makes it).
#ifndef TESSALY_BACKUP_HPP
#define TESSALY_BACKUP_HPP

#include <string>

#include "module/module_options.hpp"

namespace tessaly {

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
