// SPDX-License-Identifier: LGPL-2.1-or-later
// The I2C bus node and the module behind it, checked before the library's
// operations so that a failure can say what is wrong and what to do.
#ifndef TESSALY_BUS_ACCESS_HPP
#define TESSALY_BUS_ACCESS_HPP

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "src/exchange/identity.hpp"
#include "src/exchange/words.hpp"

namespace tessaly {

using exchange::hexByte;
using exchange::hexWord;
using exchange::moduleAddress;

// Why a transfer failed, as messages show it: strerror of the errno it
// left, or, for a transfer that the kernel reports incomplete without one,
// "the transfer did not complete".
std::string transferCause(int error);

// The bus numbers whose nodes exist: those of the "/dev/i2c-*" nodes and of
// the emulator's bus settings (a preloaded emulator), or, with `emulated`,
// only the buses that the emulator's settings declare.
std::set<int> busNumbers(bool emulated);

// 0 when the bus node opens for reading and writing, else the errno.
using exchange::tryOpen;

// Lines that say which "/dev/i2c-*" nodes exist, whether this user may open
// them, and what to do about it.
std::vector<std::string> busNodeHints();

// Opens and closes the bus node. Throws Failure, with the hints, when it is
// missing or may not be opened.
void requireBusNode(int bus);

using exchange::IdentityRead;
using exchange::ModuleCheck;
using exchange::readIdentity;

// Asks the module for its identity (src/exchange/identity.hpp), with the
// library's messages on standard error; the second one also reads the stored
// size that the module announces, as a download does first.
ModuleCheck checkModule(int bus);
ModuleCheck checkModuleAndStoredSize(int bus);

// The kernel driver bound to the module's address on `bus`, as sysfs shows it
// (/sys/bus/i2c/devices/N-000c/driver; TESSALY_SYSFS_ROOT replaces "/sys").
std::optional<std::string> boundDriver(int bus);

// Throws Failure naming the driver when one is bound to the module's address.
void requireNoDriver(int bus);

}  // namespace tessaly

#endif  // TESSALY_BUS_ACCESS_HPP
