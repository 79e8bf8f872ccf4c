// SPDX-License-Identifier: LGPL-2.1-or-later
#include "module/bus_number.hpp"

#include "cli/command_line.hpp"
#include "cli/report.hpp"

namespace tessaly {

std::string busNode(int bus) {
    return "/dev/i2c-" + std::to_string(bus);
}

int parseBusNumber(const std::string& command, const std::string& setting, const std::string& text) {
    return static_cast<int>(parseNumber(command, setting, text, kMaxBusNumber));
}

int parseBus(const std::string& command, const std::string& text) {
    std::string number = text;
    for (const std::string& prefix : {std::string("/dev/i2c-"), std::string("i2c-")}) {
        if (number.rfind(prefix, 0) == 0) {
            number.erase(0, prefix.size());
            break;
        }
    }
    // The bare number may also be written in hex, as every number option may.
    const bool decimal = !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
    const bool hex = number == text && number.size() > 2 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X');
    if (!decimal && !hex) {
        throw UsageError(command, "invalid bus '" + text + "' for --bus: give N, i2c-N or /dev/i2c-N");
    }
    return parseBusNumber(command, "--bus", number);
}

}  // namespace tessaly
