// SPDX-License-Identifier: LGPL-2.1-or-later
// A small parser for the options of one subcommand: long options with an
// optional one-letter form, "--name value", "--name=value", "-n value",
// "--" to end the options, and "-" as an ordinary argument.
#ifndef TESSALY_COMMAND_LINE_HPP
#define TESSALY_COMMAND_LINE_HPP

#include <map>
#include <string>
#include <vector>

namespace tessaly {

struct OptionSpec {
    const char* name;   // long name without the dashes
    char letter;        // one-letter form, or 0
    bool takesValue;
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
