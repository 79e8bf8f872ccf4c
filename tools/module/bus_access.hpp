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

namespace Ovelin {
class Device;
}

namespace tessaly {

// The module's I2C address as messages show it: "0x0c".
std::string moduleAddress();

// An address or an identity as messages show it: "0x0c", "0x30".
std::string hexByte(std::uint32_t value);

// A register's word, such as the version word or a status, as messages show
// it: "0x00010006".
std::string hexWord(std::uint32_t value);

// The bus numbers whose nodes exist: those of the "/dev/i2c-*" nodes and of
// the emulator's bus settings (a preloaded emulator), or, with `emulated`,
// only the buses that the emulator's settings declare.
std::set<int> busNumbers(bool emulated);

// 0 when the bus node opens for reading and writing, else the errno.
int tryOpen(int bus);

// Lines that say which "/dev/i2c-*" nodes exist, whether this user may open
// them, and what to do about it.
std::vector<std::string> busNodeHints();

// Opens and closes the bus node. Throws Failure, with the hints, when it is
// missing or may not be opened.
void requireBusNode(int bus);

// One read of the identity register: the identity, or why the read failed.
struct IdentityRead {
    std::optional<std::uint32_t> identity;
    bool nothingAnswers = false;  // the address was not acknowledged (ENXIO, EREMOTEIO)
    std::string failure;          // without an identity: the cause, "Input/output error"
};

// Reads the identity register once through the library's Device (whose
// probe() cannot tell a failed read from another identity).
IdentityRead readIdentity(Ovelin::Device& device);

// What the module's address answers, asked before the library's operations.
struct ModuleCheck {
    bool present = false;                        // the module answers with its identity
    std::optional<std::uint32_t> otherIdentity;  // a device answers with another one
    bool nothingAnswers = false;                 // no device acknowledged the address
    std::string identityFailure;                 // else, why the identity could not be read
    std::optional<std::uint32_t> storedSize;     // when asked for and readable
};

// Asks the module for its identity through the library's Device, with the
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
