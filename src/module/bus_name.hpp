// SPDX-License-Identifier: LGPL-2.1-or-later
// How a bus is named to the tool and to the Python module: a bus number,
// decimal or 0x hex, from 0 to kMaxBusNumber; and a bus as N, i2c-N or
// /dev/i2c-N, where only the bare N may be hex. Each front end words its own
// message from the fault. Internal and header-only, like protocol.hpp:
// neither installed nor exported.
#ifndef OVELIN_MODULE_BUS_NAME_HPP
#define OVELIN_MODULE_BUS_NAME_HPP

#include <optional>
#include <string_view>

namespace Ovelin {
namespace bus_name {

// The largest bus number: the kernel numbers its I2C adapters with an int.
inline constexpr unsigned long kMaxBusNumber = 2147483647UL;

// The prefixes of a bus name before its number, the longer first.
inline constexpr std::string_view kNodePrefix = "/dev/i2c-";
inline constexpr std::string_view kBusPrefix = "i2c-";

// Why a text names no bus.
enum class Fault {
    None,
    NotABusName,  // none of N, i2c-N and /dev/i2c-N
    NotANumber,   // the number is neither decimal nor 0x hex
    TooLarge,     // the number is above kMaxBusNumber
};

struct Reading {
    std::optional<int> bus;   // the bus number, when the text names one
    Fault fault = Fault::None;
    std::string_view number;  // the part of the text read as the number
};

// A bus number as every bus setting takes it: decimal, or hex after "0x" or
// "0X"; no sign, no blanks.
inline Reading readBusNumber(std::string_view text) {
    Reading reading;
    reading.number = text;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string_view digits = hex ? text.substr(2) : text;
    const std::string_view allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
    if (digits.empty() || digits.find_first_not_of(allowed) != std::string_view::npos) {
        reading.fault = Fault::NotANumber;
        return reading;
    }
    const unsigned long base = hex ? 16 : 10;
    unsigned long value = 0;
    for (const char c : digits) {
        const unsigned long digit = c <= '9' ? static_cast<unsigned long>(c - '0')
                                  : c <= 'F' ? static_cast<unsigned long>(c - 'A' + 10)
                                             : static_cast<unsigned long>(c - 'a' + 10);
        // Past the largest bus number nothing can bring the value back.
        if (value > (kMaxBusNumber - digit) / base) {
            reading.fault = Fault::TooLarge;
            return reading;
        }
        value = value * base + digit;
    }
    reading.bus = static_cast<int>(value);
    return reading;
}

// A bus as --bus and the Python module take it: N, i2c-N or /dev/i2c-N. The
// kernel names its nodes in decimal, so N is hex only where it stands alone.
inline Reading readBusName(std::string_view text) {
    std::string_view number = text;
    for (const std::string_view prefix : {kNodePrefix, kBusPrefix}) {
        if (number.substr(0, prefix.size()) == prefix) {
            number.remove_prefix(prefix.size());
            break;
        }
    }
    const bool decimal = !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos;
    const bool hex = number.size() == text.size() && number.size() > 2 && number[0] == '0' &&
                     (number[1] == 'x' || number[1] == 'X');
    if (!decimal && !hex) {
        Reading reading;
        reading.fault = Fault::NotABusName;
        reading.number = number;
        return reading;
    }
    return readBusNumber(number);
}

}  // namespace bus_name
}  // namespace Ovelin

#endif  // OVELIN_MODULE_BUS_NAME_HPP
