// SPDX-License-Identifier: LGPL-2.1-or-later
// The options that every module command (probe, read, write, export)
// shares: the bus, and the emulated module in its place; and the target that
// they name, the module of one session, held for the command's whole run.
#ifndef TESSALY_MODULE_OPTIONS_HPP
#define TESSALY_MODULE_OPTIONS_HPP

#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "module/bus_access.hpp"
#include "module/simulate.hpp"
#include "src/exchange/module_lock.hpp"

namespace tessaly {

// Appends --bus, --force, --simulate, --sim-fast and --sim-state to a
// command's options, with their help.
std::vector<OptionSpec> withModuleOptions(std::vector<OptionSpec> specs);

// Appends only --simulate, --sim-fast and --sim-state, for a command that
// looks at every bus; their help ends with the buses that the emulator has.
std::vector<OptionSpec> withSimulateOptions(std::vector<OptionSpec> specs);

// What the emulator's options and TESSALY_SIMULATE ask for.
SimulateOptions simulateOptions(const std::string& command, const ParsedArgs& args);

// Where a module command talks to its module.
struct ModuleTarget {
    int bus = 1;
    bool simulated = false;
    bool force = false;  // --force on a real bus: past a kernel driver bound at the address
    std::shared_ptr<exchange::ModuleLock> lock;  // held for as long as the target is kept
    // On a bus that a preloaded emulator with a state file serves, also the
    // emulated module's lock, which a Python program there takes.
    std::shared_ptr<exchange::ModuleLock> emulatedLock;
};

// Reads the shared options, starts the program again on the emulator when
// they ask for it (see simulate.hpp), and gives the bus. Without a bus and
// without simulation it throws UsageError with the bus nodes that exist.
// Then it prepares the run: the pauses get the least timer slack; on a real
// bus a kernel driver bound to the module's address is refused (unless
// --force), and the bus node must open; and the module's lock is taken.
ModuleTarget moduleTarget(const std::string& command, const ParsedArgs& args, char** argv);

// "/dev/i2c-N", with "(emulated)" after it when simulated.
std::string describeTarget(const ModuleTarget& target);

// Throws Failure when the module does not answer at its address, as `check`
// found: naming what answers there instead when something does, and why
// the identity could not be read when the read failed.
void requireModule(const ModuleTarget& target, const ModuleCheck& check);

// The tool's command `words` (such as "read") for the target's module,
// complete, for a hint that the user may paste into bash: "tessaly read
// --bus N [--force]", and for the emulated module "tessaly read --simulate"
// with --bus, --sim-fast and --sim-state (an absolute path) where they
// differ from the defaults. With `bus` false --bus and --force are left
// out (for detect, which looks at every bus). Paths are quoted with
// singleQuotedShellWord().
std::string moduleCommand(const std::string& words, const ModuleTarget& target, bool bus = true);

}  // namespace tessaly

#endif  // TESSALY_MODULE_OPTIONS_HPP
