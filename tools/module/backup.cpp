// SPDX-License-Identifier: LGPL-2.1-or-later
#include "module/backup.hpp"

#include "cli/shell_words.hpp"

namespace tessaly {

// moduleCommand() supplies the bus or emulator options; the path goes last, quoted as one shell
// word.
std::string restoreCommand(const std::string& path, const ModuleTarget& target) {
    return moduleCommand("write", target) + " --raw --no-backup " + singleQuotedShellWord(path);
}

}  // namespace tessaly
