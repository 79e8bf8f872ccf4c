// SPDX-License-Identifier: LGPL-2.1-or-later
// What answers at the module's address: its identity, read once through the
// library's Device, and the stored size that it announces.
#ifndef TESSALY_EXCHANGE_IDENTITY_HPP
#define TESSALY_EXCHANGE_IDENTITY_HPP

#include <cstdint>
#include <optional>
#include <string>

#include "src/exchange/library_lines.hpp"

namespace Ovelin {
class Device;
}

namespace tessaly::exchange {

// 0 when the bus node opens for reading and writing, else the errno.
int tryOpen(int bus);

// One read of the identity register: the identity, or why the read failed.
struct IdentityRead {
    std::optional<std::uint32_t> identity;
    bool nothingAnswers = false;  // the address was not acknowledged (ENXIO, EREMOTEIO)
    int error = 0;                // without an identity: the errno, 0 for a transfer left incomplete
};

// Reads the identity register once through the library's Device (whose
// probe() cannot tell a failed read from another identity).
IdentityRead readIdentity(Ovelin::Device& device);

// What the module's address answers.
struct ModuleCheck {
    bool opened = false;                         // the bus node opened
    int openError = 0;                           // else its errno
    bool present = false;                        // the module answers with its identity
    std::optional<std::uint32_t> otherIdentity;  // a device answers with another one
    bool nothingAnswers = false;                 // no device acknowledged the address
    bool identityFailed = false;                 // the identity could not be read
    int identityError = 0;                       // then its errno, 0 for a transfer left incomplete
    bool selectFailed = false;                   // then: selecting the address failed, as the library's line says
    std::optional<std::uint32_t> storedSize;     // when asked for and readable
    bool sizeFailed = false;                     // asked for, and its read failed
    int sizeError = 0;                           // then its errno
};

enum class StoredSize { Skip, Read };

// Opens `device` on `bus` and reads the identity once: the gate before
// every operation. `lines` are those caught so far, for the line of a
// failed address selection.
ModuleCheck openAndIdentify(Ovelin::Device& device, int bus, const LibraryLines& lines);

// Whether one of the lines caught from the `from`th on is the library's
// line of a failed address selection, "[read32] Failed to set I2C address".
bool selectFailedSince(const LibraryLines& lines, std::size_t from);

// Asks the module on `bus` for its identity, and with StoredSize::Read for
// the stored size that it announces, as a download does first. The
// library's lines go to `lines`.
ModuleCheck checkModule(int bus, StoredSize storedSize, const LibraryLines::Observer& lines = {});

// A register word behind the identity gate: the version word, or an info word.
struct WordRead {
    ModuleCheck check;
    std::optional<std::uint32_t> word;  // when the module answered and the read worked
    bool indexFailed = false;           // the info index could not be written
    int error = 0;                      // the errno of the failed read or write
};

WordRead readVersion(int bus);
WordRead readInfo(int bus, std::uint32_t index);

}  // namespace tessaly::exchange

#endif  // TESSALY_EXCHANGE_IDENTITY_HPP
