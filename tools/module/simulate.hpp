// SPDX-License-Identifier: LGPL-2.1-or-later
// Running a module command against the emulated module: the program starts
// itself again with the emulator preloaded, which then stands in for the
// "/dev/i2c-*" nodes and the module behind them. Every setting of the
// emulator that the tool reads or passes on is read here: TESSALY_SIMULATE,
// TESSALY_SIM_LIBRARY, the state file and the time (OVELIN_SIM_STATE,
// OVELIN_SIM_TIME), the buses (OVELIN_SIM_BUSES, OVELIN_SIM_EMPTY_BUSES,
// OVELIN_SIM_FORBIDDEN_BUSES) and the board (OVELIN_SIM_BOARD).
#ifndef TESSALY_SIMULATE_HPP
#define TESSALY_SIMULATE_HPP

#include <optional>
#include <set>
#include <string>

#include "src/check/board.hpp"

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

// Whether this is the process that enterSimulation started on the emulator.
bool inSimulation();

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

// The buses that the emulator's bus settings declare (its nodes live in the
// emulator, not in /dev): OVELIN_SIM_BUSES (with the module),
// OVELIN_SIM_EMPTY_BUSES and OVELIN_SIM_FORBIDDEN_BUSES, each a list of bus
// numbers separated by commas, blanks around them and empty items left aside
// as the emulator leaves them. An item that is no bus number is a UsageError
// naming `command` and the variable.
std::set<int> emulatedBuses(const std::string& command);

// Throws that UsageError when a bus setting holds anything but bus numbers.
void checkBusSettings(const std::string& command);

// The board that a simulated run stands on: the emulated board that
// `option` (the value of --sim-board) names when it is given, else the one
// that OVELIN_SIM_BOARD names when it is set and not empty; the inner
// nothing for "none", a machine that is no Raspberry Pi. Nothing at all when
// neither names a board: the device tree decides then, as on hardware. A
// name that is no emulated board is a UsageError naming `command` and the
// setting that gave it.
std::optional<std::optional<Board>> emulatedBoard(const std::string& command,
                                                  const std::optional<std::string>& option);

}  // namespace tessaly

#endif  // TESSALY_SIMULATE_HPP
