// SPDX-License-Identifier: LGPL-2.1-or-later
// How the exchange names a bus, an address and a register's word, for the
// messages of every front end.
#ifndef TESSALY_EXCHANGE_WORDS_HPP
#define TESSALY_EXCHANGE_WORDS_HPP

#include <cstdint>
#include <string>

namespace tessaly::exchange {

// "/dev/i2c-N".
std::string busNode(int bus);

// An address or an identity: "0x0c", "0x30".
std::string hexByte(std::uint32_t value);

// A register's word, such as the version word or a status: "0x00010006".
std::string hexWord(std::uint32_t value);

// The module's I2C address: "0x0c".
std::string moduleAddress();

}  // namespace tessaly::exchange

#endif  // TESSALY_EXCHANGE_WORDS_HPP
