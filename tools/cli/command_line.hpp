// SPDX-License-Identifier: LGPL-2.1-or-later
// A small parser for the options of one subcommand: long options with an
// optional one-letter form, "--name value", "--name=value", "-n value",
// "--" to end the options, and "-" as an ordinary argument. The table of a
// command's options also gives the option lines of its help.
#ifndef TESSALY_COMMAND_LINE_HPP
#define TESSALY_COMMAND_LINE_HPP

#include <map>
#include <string>
#include <vector>

namespace tessaly {

// One option of a command, as the command line gives it and as the
// command's help lists it: the table that parses a command's options also
// makes its help's option lines.
struct OptionSpec {
    const char* name;   // long name without the dashes
    char letter;        // one-letter form, or 0
    const char* value;  // the value's name in the help ("FILE"), or nullptr for an option without one
    std::string help;   // what the help says of it, in lines separated by "\n", without their indentation

    bool takesValue() const { return value != nullptr; }
};

class ParsedArgs {
public:
    bool has(const std::string& name) const { return values_.count(name) != 0; }
    // The value given last for the option, or `fallback` when it is absent.
    std::string value(const std::string& name, const std::string& fallback = {}) const;
    const std::vector<std::string>& positional() const { return positional_; }

private:
    friend ParsedArgs parseArgs(const std::string&, const std::vector<OptionSpec>&,
                                const std::vector<std::string>&);
    std::map<std::string, std::string> values_;
    std::vector<std::string> positional_;
};

// Parses `args` (the words after the subcommand). Throws UsageError naming
// `command` for an unknown option or a missing value.
ParsedArgs parseArgs(const std::string& command, const std::vector<OptionSpec>& specs,
                     const std::vector<std::string>& args);

// The option lines of a help, in the order of `specs` and then -h, --help:
// "  -o, --output FILE    write into FILE", each option's further lines
// under its first, from the same column; an option too wide for that column
// has its lines below it.
std::string optionLines(const std::vector<OptionSpec>& specs);

// The value of an option that names a file, or `fallback` when the option is
// absent; throws UsageError naming `command` when it is given empty.
std::string fileOption(const std::string& command, const ParsedArgs& args, const std::string& name,
                       const std::string& fallback = {});

// A number in decimal or with a 0x prefix, at most `max`; throws UsageError
// that names the option.
unsigned long parseNumber(const std::string& command, const std::string& option,
                          const std::string& text, unsigned long max);

}  // namespace tessaly

#endif  // TESSALY_COMMAND_LINE_HPP
