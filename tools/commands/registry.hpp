// SPDX-License-Identifier: LGPL-2.1-or-later
// The subcommands of the tool.
#ifndef TESSALY_REGISTRY_HPP
#define TESSALY_REGISTRY_HPP

#include <string>
#include <vector>

namespace tessaly {

struct Invocation {
    std::vector<std::string> args;  // the words after the subcommand
    char** argv;                    // the whole command line, to start the program again
};

struct Command {
    const char* name;
    const char* summary;  // one line for the overview
    const char* help;     // the whole --help text
    int (*run)(const Invocation& invocation);
};

extern const Command kProbeCommand;
extern const Command kReadCommand;
extern const Command kWriteCommand;
extern const Command kConvertCommand;
extern const Command kTemplateCommand;
extern const Command kCheckCommand;
extern const Command kDetectCommand;
extern const Command kExportCommand;

}  // namespace tessaly

#endif  // TESSALY_REGISTRY_HPP
