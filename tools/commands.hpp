// SPDX-License-Identifier: LGPL-2.1-or-later
// The subcommands of the tool.
#ifndef TESSALY_COMMANDS_HPP
#define TESSALY_COMMANDS_HPP

#include <cstdint>
#include <optional>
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

struct ModuleTarget;

// The tuning file that the module stores, read as "tessaly read" reads it
// (with its progress line); throws Failure when the module is missing,
// stores nothing or the read fails.
std::string readStoredText(const ModuleTarget& target);

// The library's download of the stored text (and the module's version word
// into `version`, when given), as one step named `step`. Throws Failure: with
// `tooLarge` when the module announces more than can be held, and when the
// data does not inflate. An empty result means the download failed.
std::string downloadStoredText(const ModuleTarget& target, const std::string& step,
                               std::optional<std::uint32_t>* version, const std::string& tooLarge);

extern const Command kProbeCommand;
extern const Command kReadCommand;
extern const Command kWriteCommand;
extern const Command kConvertCommand;
extern const Command kTemplateCommand;
extern const Command kCheckCommand;
extern const Command kDetectCommand;
extern const Command kExportCommand;

}  // namespace tessaly

#endif  // TESSALY_COMMANDS_HPP
