// SPDX-License-Identifier: LGPL-2.1-or-later
#include "module/bus_number.hpp"

#include "cli/report.hpp"
#include "src/module/bus_name.hpp"

namespace tessaly {

namespace {

namespace bus_name = Ovelin::bus_name;

// The bus of a reading, or the UsageError that names `setting`.
int busOf(const bus_name::Reading& reading, const std::string& command, const std::string& setting,
          const std::string& text) {
    // Every fault throws, so only Fault::None reaches the dereference of reading.bus below. A new
    // enumerator needs its own case here, or it would fall through to that dereference.
    switch (reading.fault) {
    case bus_name::Fault::None:
        break;
    case bus_name::Fault::NotABusName:
        throw UsageError(command, "invalid bus '" + text + "' for --bus: give N, i2c-N or /dev/i2c-N");
    case bus_name::Fault::NotANumber:
        throw UsageError(command, "invalid number '" + std::string(reading.number) + "' for " + setting);
    case bus_name::Fault::TooLarge:
        throw UsageError(command, "number '" + std::string(reading.number) + "' for " + setting +
                                      " is too large (at most " + std::to_string(kMaxBusNumber) + ")");
    }
    return *reading.bus;
}

}  // namespace

int parseBusNumber(const std::string& command, const std::string& setting, const std::string& text) {
    // The caller's `setting` appears in the number faults, so a bad value in an emulator setting
    // is reported under that setting's name.
    return busOf(bus_name::readBusNumber(text), command, setting, text);
}

int parseBus(const std::string& command, const std::string& text) {
    // Shares busOf() with parseBusNumber() but reads the wider grammar with the i2c-N and
    // /dev/i2c-N forms, and the setting is fixed to --bus.
    return busOf(bus_name::readBusName(text), command, "--bus", text);
}

}  // namespace tessaly
