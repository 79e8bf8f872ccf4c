// SPDX-License-Identifier: LGPL-2.1-or-later
#include "module/module_options.hpp"

#include <sys/prctl.h>
#include <unistd.h>

#include <climits>
#include <optional>

#include "cli/report.hpp"
#include "cli/shell_words.hpp"
#include "module/bus_access.hpp"
#include "module/bus_number.hpp"
#include "module/exchange_fault.hpp"
#include "module/simulate.hpp"
#include "src/module/protocol.hpp"

namespace tessaly {

namespace {

// The emulator's options after --simulate, which both lists end with;
// `note` follows their lines in the help.
void addEmulatorOptions(std::vector<OptionSpec>& specs, const std::string& note) {
    specs.push_back({"sim-fast", 0, nullptr, "with the emulated module: skip the protocol's pauses"});
    // Has to stay the last option added, because `note` is glued to the end of its help text. A
    // note that should start on its own line brings its own line feed, as the one from
    // withSimulateOptions() does.
    specs.push_back({"sim-state", 0, "FILE",
                     "with the emulated module: the file that keeps what it\n"
                     "stores between runs (default:\n"
                     "$XDG_STATE_HOME/tessaly/sim-module.state, or\n"
                     "~/.local/state/tessaly/sim-module.state)\n"
                     "--sim-fast and --sim-state imply --simulate" +
                         note});
}

}  // namespace

// The list is taken by value and extended, so a command's own options come first in its help and
// the module options follow.
std::vector<OptionSpec> withModuleOptions(std::vector<OptionSpec> specs) {
    specs.push_back({"bus", 'b', "N", "the I2C bus of the module: N, i2c-N or /dev/i2c-N"});
    specs.push_back({"force", 0, nullptr,
                     "go on where the tool would refuse: when a kernel driver\n"
                     "owns the module's address, and, for write and export,\n"
                     "when libcamera would not load the text or a key repeats"});
    specs.push_back({"simulate", 0, nullptr,
                     "run against the emulated module instead of hardware\n"
                     "(bus 1 unless --bus is given); so does TESSALY_SIMULATE=1"});
    addEmulatorOptions(specs, "");
    return specs;
}

std::vector<OptionSpec> withSimulateOptions(std::vector<OptionSpec> specs) {
    // This list has no --bus and no --force: it serves a look at all the emulated buses rather
    // than at one module.
    specs.push_back({"simulate", 0, nullptr,
                     "look at the emulated buses instead of hardware; so does\n"
                     "TESSALY_SIMULATE=1"});
    addEmulatorOptions(specs,
                       "\nWith --simulate, the buses are those of the emulator:\n"
                       "OVELIN_SIM_BUSES (with the module),\n"
                       "OVELIN_SIM_EMPTY_BUSES and OVELIN_SIM_FORBIDDEN_BUSES.");
    return specs;
}

SimulateOptions simulateOptions(const std::string& command, const ParsedArgs& args) {
    // Runs whether or not simulation is requested, before the other options are looked at.
    checkBusSettings(command);
    SimulateOptions simulate;
    simulate.fast = args.has("sim-fast");
    simulate.statePath = fileOption(command, args, "sim-state");
    // Read into a variable first: inside the || chain below, the call would be skipped as soon as
    // an option had already asked for simulation.
    const bool fromEnvironment = simulateFromEnvironment(command);
    // Either emulator option is enough on its own, so "--sim-fast" without "--simulate" still
    // selects the emulated module.
    simulate.requested = args.has("simulate") || simulate.fast || args.has("sim-state") || fromEnvironment;
    return simulate;
}

ModuleTarget moduleTarget(const std::string& command, const ParsedArgs& args, char** argv) {
    // Stays empty when --bus is absent, which keeps "not given" distinct from an explicit bus 1
    // until the kind of run is known.
    std::optional<int> bus;
    if (args.has("bus")) {
        bus = parseBus(command, args.value("bus"));
    }
    const SimulateOptions simulate = simulateOptions(command, args);
    ModuleTarget target;
    // Settled before a missing bus is judged, because only an emulated run can do without --bus.
    target.simulated = enterSimulation(simulate, bus, argv);
    if (!bus && !target.simulated) {
        throw UsageError(command, "no bus given: name the module's bus with --bus N", busNodeHints());
    }
    // The default of 1 can apply only to an emulated run; a hardware run without --bus has thrown
    // above.
    target.bus = bus.value_or(1);
    // Each of the several thousand pauses of an update overshoots less.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // The emulated run ends here, without the driver and node checks. `force` is not read from the
    // arguments either, so commands suggested for this target don't repeat it.
    if (target.simulated) {
        const std::string state = simulationInForce().statePath;
        // An empty state path means there is no file to lock beside, and the run goes on without a
        // lock.
        if (!state.empty()) {
            target.lock = exchanged([&] {
                return exchange::ModuleLock::forStateFile(state, target.bus, describeTarget(target), say);
            });
        }
        return target;
    }
    // Here --force skips only the driver check. The node must still open and the lock must still
    // be obtained.
    target.force = args.has("force");
    if (!target.force) {
        requireNoDriver(target.bus);
    }
    // Checked before the lock is asked for, so that a missing or forbidden node is reported with
    // its hints at once. The lock is kept in `target` and is therefore held for as long as the
    // caller keeps the target.
    requireBusNode(target.bus);
    target.lock = exchanged([&] { return exchange::ModuleLock::forBus(target.bus, say); });
    // A run on this path can still have an emulator state file. It then takes a second lock, of
    // the kind the emulated branch takes above, so that both sorts of run exclude each other on
    // the same state file and bus.
    if (const std::optional<std::string> state = exchange::emulatedStatePath()) {
        target.emulatedLock = exchanged([&] {
            return exchange::ModuleLock::forStateFile(*state, target.bus, exchange::moduleName(target.bus), say);
        });
    }
    return target;
}

std::string describeTarget(const ModuleTarget& target) {
    return busNode(target.bus) + (target.simulated ? " (emulated)" : "");
}

void requireModule(const ModuleTarget& target, const ModuleCheck& check) {
    if (check.present) {
        return;
    }
    // Built without the bus, since the question it answers is on which bus the module can be
    // found.
    const std::string detect = moduleCommand("detect", target, false);
    // The most specific finding goes first: a wrong identity proves that a device answered, so the
    // advice is about the bus, not about power or cabling.
    if (check.otherIdentity) {
        throw Failure("a device answers at " + moduleAddress() + " on i2c-" + std::to_string(target.bus) +
                          " but it is not the module (identity " + hexByte(*check.otherIdentity) + ")",
                      {"the module answers with identity " + hexByte(Ovelin::protocol::kModuleIdentity) +
                           "; is the camera module on another bus? to see where it answers: " + detect});
    }
    // The second half covers a node that opened and an identity read that didn't fail, yet found
    // no module.
    if (check.nothingAnswers || (check.opened && !check.identityFailed)) {
        throw Failure("no module answers at address " + moduleAddress() + " on " + busNode(target.bus),
                      {"is the camera module connected to this bus and powered? to see where it answers: " +
                       detect});
    }
    // What is left is a bus that would not open or an identity read that failed. `opened` decides
    // which of the two error numbers is meaningful: identityError after a successful open,
    // openError otherwise.
    throw Failure("reading the module's identity at " + moduleAddress() + " on " + describeTarget(target) +
                      " failed: " +
                      (check.opened ? transferCause(check.identityError)
                                    : "cannot open " + busNode(target.bus) + ": " + errnoText(check.openError)),
                  {"the module was left as it is; a failed transfer can be passing: try the same command again",
                   "if it fails again, is the camera module connected and powered? to see where it answers: " +
                       detect});
}

namespace {

// Whether `path` is the emulator's default state file.
bool isDefaultState(const std::string& path) {
    // Without a home folder no path counts as the default, so moduleCommand() spells out
    // --sim-state instead of failing while it builds a hint.
    try {
        return path == defaultStatePath();
    } catch (const Failure&) {
        return false;  // no default without a home folder
    }
}

// `path` from the root, so that the command works from any folder.
std::string absolutePath(const std::string& path) {
    // Only puts the current folder in front: in /tmp, "a.state" becomes "/tmp/a.state" and
    // "../a.state" becomes "/tmp/../a.state". If the folder can't be determined, the path is
    // returned as given.
    if (path.empty() || path[0] == '/') {
        return path;
    }
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) {
        return path;
    }
    return std::string(cwd) + "/" + path;
}

}  // namespace

std::string moduleCommand(const std::string& words, const ModuleTarget& target, bool bus) {
    // On bus 3 with --force, the words "write" become "tessaly write --bus 3 --force".
    std::string command = "tessaly " + words;
    if (!target.simulated) {
        // detect takes neither --bus nor --force.
        return bus ? command + " --bus " + std::to_string(target.bus) + (target.force ? " --force" : "") : command;
    }
    command += " --simulate";
    // Bus 1 is what moduleTarget() falls back to in an emulated run, so it is left out; bus 2
    // gives "tessaly write --simulate --bus 2".
    if (bus && target.bus != 1) {
        command += " --bus " + std::to_string(target.bus);
    }
    // Taken from the simulation in force rather than from the command line, so the suggested
    // command reaches the same emulated module however this run was set up.
    const SimulateOptions simulation = simulationInForce();
    if (simulation.fast) {
        command += " --sim-fast";
    }
    if (!simulation.statePath.empty() && !isDefaultState(simulation.statePath)) {
        // Made absolute before quoting, because the user may paste the command in another folder.
        command += " --sim-state " + singleQuotedShellWord(absolutePath(simulation.statePath));
    }
    return command;
}

}  // namespace tessaly
