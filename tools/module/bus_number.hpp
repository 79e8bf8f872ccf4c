// SPDX-License-Identifier: LGPL-2.1-or-later
// How the tool names an I2C bus: by its number, as --bus and the emulator's
// bus settings give it, and by its node, "/dev/i2c-N".
#ifndef TESSALY_BUS_NUMBER_HPP
#define TESSALY_BUS_NUMBER_HPP

#include <string>

#include "src/exchange/words.hpp"
#include "src/module/bus_name.hpp"

namespace tessaly {

// The largest bus number (the grammar of bus names is the library's
// internal src/module/bus_name.hpp, which the Python module shares).
constexpr unsigned long kMaxBusNumber = Ovelin::bus_name::kMaxBusNumber;

// "/dev/i2c-N".
using exchange::busNode;

// A bus number as --bus and every bus setting of the emulator
// (OVELIN_SIM_BUSES, OVELIN_SIM_EMPTY_BUSES, OVELIN_SIM_FORBIDDEN_BUSES)
// take it: decimal or 0x hex, from 0 to kMaxBusNumber. Throws UsageError
// naming `command` and the `setting` that gave it otherwise.
int parseBusNumber(const std::string& command, const std::string& setting, const std::string& text);

// The bus that --bus names: N, i2c-N or /dev/i2c-N. Throws UsageError naming
// `command` for anything else.
int parseBus(const std::string& command, const std::string& text);

}  // namespace tessaly

#endif  // TESSALY_BUS_NUMBER_HPP
