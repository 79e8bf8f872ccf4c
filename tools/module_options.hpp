// The options that every module command (probe, read, write) shares: the
// bus, and the emulated module in its place.
#ifndef TESSALY_MODULE_OPTIONS_HPP
#define TESSALY_MODULE_OPTIONS_HPP

#include <string>
#include <vector>

#include "command_line.hpp"

namespace tessaly {

// Appends --bus, --simulate, --sim-fast and --sim-state to a command's options.
std::vector<OptionSpec> withModuleOptions(std::vector<OptionSpec> specs);

// The help text of those options.
extern const char* const kModuleOptionsHelp;

// Where a module command talks to its module.
struct ModuleTarget {
    int bus = 1;
    bool simulated = false;
};

// Reads the shared options, starts the program again on the emulator when
// they ask for it (see simulate.hpp), and gives the bus. Without a bus and
// without simulation it throws UsageError with the bus nodes that exist.
ModuleTarget moduleTarget(const std::string& command, const ParsedArgs& args, char** argv);

// "/dev/i2c-N", with "(emulated)" after it when simulated.
std::string describeTarget(const ModuleTarget& target);

}  // namespace tessaly

#endif  // TESSALY_MODULE_OPTIONS_HPP
