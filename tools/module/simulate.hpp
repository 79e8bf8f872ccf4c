// SPDX-License-Identifier: LGPL-2.1-or-later
// Running a module command against the emulated module: the program starts
// itself again with the emulator preloaded, which then stands in for the
// "/dev/i2c-*" nodes and the module behind them.
#ifndef TESSALY_SIMULATE_HPP
#define TESSALY_SIMULATE_HPP

#include <optional>
#include <string>

namespace tessaly {

struct SimulateOptions {
    bool requested = false;       // --simulate, --sim-fast, --sim-state or TESSALY_SIMULATE
    bool fast = false;            // virtual time: the protocol's pauses are skipped
    std::string statePath;        // empty: the default under $XDG_STATE_HOME
};

// With simulation requested, in the first process: starts the program again
// on the emulator and does not return (throws Failure when it cannot). In the
// process so started, checks that the emulator is in place and returns true.
// Without simulation returns false.
bool enterSimulation(const SimulateOptions& options, std::optional<int> bus, char** argv);

// In the process started on the emulator: the options it was started with,
// as enterSimulation left them in the environment (statePath is the state
// file in use).
SimulateOptions simulationInForce();

// Whether TESSALY_SIMULATE asks for simulation: 1, yes, true or on, and 0,
// no, false or off, in any case; unset or empty is no. Anything else is a
// UsageError naming `command`.
bool simulateFromEnvironment(const std::string& command);

// The default state file: $XDG_STATE_HOME/tessaly/sim-module.state, or
// ~/.local/state/tessaly/sim-module.state.
std::string defaultStatePath();

}  // namespace tessaly

#endif  // TESSALY_SIMULATE_HPP
