// SPDX-License-Identifier: LGPL-2.1-or-later
// Raw i2c-dev access for the emulator's tests: the system calls that a
// driver of the module makes, with no library in between.
#ifndef OVELIN_TESTS_SIM_RAW_BUS_HPP
#define OVELIN_TESTS_SIM_RAW_BUS_HPP

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace raw {

using Bytes = std::vector<uint8_t>;

inline int openBus(int bus, int flags = O_RDWR) {
    return ::open(("/dev/i2c-" + std::to_string(bus)).c_str(), flags);
}

inline int select(int fd, uint16_t address = 0x0C) {
    return ::ioctl(fd, I2C_SLAVE_FORCE, static_cast<unsigned long>(address));
}

// One I2C_RDWR transfer of the given messages.
inline int transfer(int fd, std::vector<i2c_msg> messages) {
    i2c_rdwr_ioctl_data request{messages.data(), static_cast<__u32>(messages.size())};
    return ::ioctl(fd, I2C_RDWR, &request);
}

// Register number, then a read of `length` bytes, as one combined transfer.
inline std::optional<Bytes> readRegister(int fd, uint16_t reg, uint16_t length, uint16_t address = 0x0C) {
    uint8_t number[2] = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
    Bytes data(length);
    if (transfer(fd, {{address, 0, 2, number}, {address, I2C_M_RD, length, data.data()}}) != 2) {
        return std::nullopt;
    }
    return data;
}

inline std::optional<uint32_t> read32(int fd, uint16_t reg, uint16_t address = 0x0C) {
    const std::optional<Bytes> data = readRegister(fd, reg, 4, address);
    if (!data) {
        return std::nullopt;
    }
    return uint32_t{(*data)[0]} << 24 | uint32_t{(*data)[1]} << 16 | uint32_t{(*data)[2]} << 8 | (*data)[3];
}

// The module's 6-byte register write, as a plain write().
inline ssize_t write32(int fd, uint16_t reg, uint32_t value) {
    const uint8_t bytes[6] = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg),
                              static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                              static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return ::write(fd, bytes, sizeof bytes);
}

// One write message in one I2C_RDWR transfer.
inline int writeMessage(int fd, Bytes bytes, uint16_t address = 0x0C) {
    return transfer(fd, {{address, 0, static_cast<__u16>(bytes.size()), bytes.data()}});
}

inline uint32_t checksum(const Bytes& blob) {
    uint32_t sum = 0;
    for (uint8_t byte : blob) {
        sum += byte;
    }
    return ~sum;
}

// The update procedure up to the end of the blob: flag, checksum, data
// frames "06 15 + 16 bytes" and the shorter last frame.
inline bool sendUpdate(int fd, const Bytes& blob, uint32_t sum, unsigned pauseAfterFrameUs = 0) {
    if (select(fd) != 0 || write32(fd, 0x0616, 0x00100001) != 6 || select(fd) != 0 ||
        write32(fd, 0x0617, sum) != 6) {
        return false;
    }
    for (std::size_t at = 0;; at += 16) {
        const std::size_t take = blob.size() - at < 16 ? blob.size() - at : 16;
        Bytes frame{0x06, 0x15};
        frame.insert(frame.end(), blob.begin() + static_cast<long>(at), blob.begin() + static_cast<long>(at + take));
        if (select(fd) != 0 || writeMessage(fd, frame) != 1) {
            return false;
        }
        if (take < 16) {
            return true;
        }
        if (pauseAfterFrameUs != 0) {
            ::usleep(pauseAfterFrameUs);
        }
    }
}

}  // namespace raw

#endif  // OVELIN_TESTS_SIM_RAW_BUS_HPP
