// SPDX-License-Identifier: LGPL-2.1-or-later
// The five transfer primitives over the kernel's i2c-dev interface.
#include "ovelin_tessaly.hpp"

#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace Ovelin {

namespace {

// Selects the target address before every transfer; the forcing form takes
// the address even while a kernel driver has claimed it. A closed record
// (handle 0) fails without asking the kernel: descriptor 0 may be some other
// file of the process, and no bus of ours stands behind it.
bool selectAddress(const I2C_RW_STATE* state, const char* operation) {
    if (state->bus_handle == 0 ||
        ioctl(state->bus_handle, I2C_SLAVE_FORCE, static_cast<unsigned long>(state->chip_addr)) < 0) {
        std::printf("[%s] Failed to set I2C address\n", operation);
        return false;
    }
    return true;
}

// One combined transfer; succeeds when the kernel reports every message done.
int transfer(const I2C_RW_STATE* state, i2c_msg* messages, unsigned count) {
    i2c_rdwr_ioctl_data request{messages, count};
    return ioctl(state->bus_handle, I2C_RDWR, &request) == static_cast<int>(count) ? 0 : -1;
}

void registerBytes(uint16_t reg, unsigned char out[2]) {
    out[0] = static_cast<unsigned char>(reg >> 8);
    out[1] = static_cast<unsigned char>(reg & 0xFF);
}

}  // namespace

int Device::i2c_write_data(I2C_RW_STATE* state, unsigned char* data, unsigned short length) {
    if (!selectAddress(state, "i2c_write_data")) {
        return -1;
    }
    i2c_msg message{state->chip_addr, 0, length, data};
    return transfer(state, &message, 1);
}

int Device::i2c_read_data(I2C_RW_STATE* state, unsigned char* buffer, unsigned short length) {
    if (!selectAddress(state, "i2c_read_data")) {
        return -1;
    }
    i2c_msg message{state->chip_addr, I2C_M_RD, length, buffer};
    return transfer(state, &message, 1);
}

int Device::i2c_read_reg(I2C_RW_STATE* state, unsigned char* buffer, unsigned short length) {
    if (!selectAddress(state, "i2c_read_reg")) {
        return -1;
    }
    unsigned char reg[2];
    registerBytes(state->reg_addr, reg);
    i2c_msg messages[2] = {{state->chip_addr, 0, 2, reg}, {state->chip_addr, I2C_M_RD, length, buffer}};
    return transfer(state, messages, 2);
}

int Device::write32(I2C_RW_STATE* state) {
    if (!selectAddress(state, "write32")) {
        return -1;
    }
    unsigned char bytes[6];
    registerBytes(state->reg_addr, bytes);
    for (int i = 0; i < 4; ++i) {
        bytes[2 + i] = static_cast<unsigned char>(state->reg_value >> (24 - 8 * i));
    }
    if (write(state->bus_handle, bytes, sizeof bytes) != static_cast<ssize_t>(sizeof bytes)) {
        std::printf("[%s] Failed to write register\n", "write32");
        return -1;
    }
    return 0;
}

int Device::read32(I2C_RW_STATE* state) {
    if (!selectAddress(state, "read32")) {
        return -1;
    }
    unsigned char reg[2];
    registerBytes(state->reg_addr, reg);
    unsigned char value[4] = {0, 0, 0, 0};
    i2c_msg messages[2] = {{state->chip_addr, 0, 2, reg}, {state->chip_addr, I2C_M_RD, 4, value}};
    if (transfer(state, messages, 2) != 0) {
        return -1;
    }
    state->reg_value = (uint32_t{value[0]} << 24) | (uint32_t{value[1]} << 16) |
                       (uint32_t{value[2]} << 8) | uint32_t{value[3]};
    return 0;
}

}  // namespace Ovelin
