// The I2C bus node and the module behind it, checked before the library's
// operations so that a failure can say what is wrong and what to do.
#ifndef TESSALY_BUS_ACCESS_HPP
#define TESSALY_BUS_ACCESS_HPP

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tessaly {

// "/dev/i2c-N".
std::string busNode(int bus);

// The bus numbers whose nodes exist: those of the "/dev/i2c-*" nodes, or,
// with `emulated`, the buses that the emulator's environment declares.
std::set<int> busNumbers(bool emulated);

// 0 when the bus node opens for reading and writing, else the errno.
int tryOpen(int bus);

// Lines that say which "/dev/i2c-*" nodes exist, whether this user may open
// them, and what to do about it.
std::vector<std::string> busNodeHints();

// Opens and closes the bus node. Throws Failure, with the hints, when it is
// missing or may not be opened.
void requireBusNode(int bus);

// The stored size that the module announces, read before a download.
struct ModuleCheck {
    bool present = false;                  // the module answers with its identity
    std::optional<std::uint32_t> storedSize;  // when asked for and readable
};

// Asks the module for its identity (and its stored size) through the
// library's Device, with the library's messages on standard error.
ModuleCheck checkModule(int bus, bool readStoredSize);

// Throws Failure when no module answers at the module's address.
void requireModule(int bus, const ModuleCheck& check);

}  // namespace tessaly

#endif  // TESSALY_BUS_ACCESS_HPP
