// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commands/registry.hpp"

#include "cli/report.hpp"

namespace tessaly {

// Holds the one table of commands and finds a command in it by exact name. The table is built on
// the first call and points to objects that live as long as the program, so a reference from
// findCommand() stays valid.
const std::vector<const Command*>& allCommands() {
    static const std::vector<const Command*> commands = {
        &kProbeCommand,
        &kReadCommand,
        &kWriteCommand,
        &kConvertCommand,
        &kTemplateCommand,
        &kCheckCommand,
        &kDiffCommand,
        &kShowCommand,
        &kDetectCommand,
        &kExportCommand,
    };
    return commands;
}

const Command& findCommand(const std::string& name) {
    for (const Command* command : allCommands()) {
        if (name == command->name) {
            return *command;
        }
    }
    throw UsageError("", (name[0] == '-' ? "unknown option '" : "unknown command '") + name + "'");
}

}  // namespace tessaly
