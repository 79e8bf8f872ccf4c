// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/exchange/words.hpp"

#include <cstdio>
#include <cstring>

#include "src/exchange/fault.hpp"
#include "src/module/bus_name.hpp"
#include "src/module/protocol.hpp"

namespace tessaly::exchange {

std::string errnoText(int error) {
    // The text is copied into the string, so a later strerror call that reuses its buffer cannot
    // change it.
    return std::strerror(error);
}

std::string busNode(int bus) {
    return std::string(Ovelin::bus_name::kNodePrefix) + std::to_string(bus);
}

std::string hexByte(std::uint32_t value) {
    char text[16];
    // Two digits are the least, not a limit: 0x1234 comes out whole, and 0xffffffff with its
    // terminator takes 11 of the 16 bytes.
    std::snprintf(text, sizeof text, "0x%02x", unsigned{value});
    return text;
}

std::string hexWord(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", unsigned{value});
    return text;
}

std::string moduleAddress() {
    return hexByte(Ovelin::protocol::kModuleAddress);
}

}  // namespace tessaly::exchange
