// SPDX-License-Identifier: LGPL-2.1-or-later
// The subcommands of the tool: what each is called, its help, the options
// it takes and how it runs, and the list that the dispatcher and the
// overview take them from.
#ifndef TESSALY_REGISTRY_HPP
#define TESSALY_REGISTRY_HPP

#include <string>
#include <vector>

#include "cli/command_line.hpp"

namespace tessaly {

struct Invocation {
    ParsedArgs args;  // the words after the subcommand, read by the command's options
    char** argv;      // the whole command line, to start the program again
};

struct Command {
    const char* name;
    const char* summary;  // one line for the overview
    const char* help;     // the whole --help text, with %OPTIONS% for its option lines
    std::vector<OptionSpec> (*options)();  // the options, with their help
    int (*run)(const Invocation& invocation);
};

// Every command, in the order in which the overview lists them.
const std::vector<const Command*>& allCommands();

// The command called `name`. Throws UsageError for a name that is no
// command.
const Command& findCommand(const std::string& name);

extern const Command kProbeCommand;
extern const Command kReadCommand;
extern const Command kWriteCommand;
extern const Command kConvertCommand;
extern const Command kTemplateCommand;
extern const Command kCheckCommand;
extern const Command kDiffCommand;
extern const Command kDetectCommand;
extern const Command kExportCommand;
extern const Command kShowCommand;

}  // namespace tessaly

#endif  // TESSALY_REGISTRY_HPP
