// SPDX-License-Identifier: LGPL-2.1-or-later
// Upload of a new tuning blob: update flag, checksum, 16-byte data frames
// and the module's status polls.
#include "ovelin_tessaly.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "module/protocol.hpp"

namespace Ovelin {

int Device::calcCheckSum(unsigned char* data, int length) {
    uint32_t sum = 0;
    for (int i = 0; i < length; ++i) {
        sum += data[i];
    }
    return static_cast<int>(~sum);
}

namespace {

const char* const kOperation = "set_tuning_data";
// Shown as the status of a poll whose read failed: no status was read.
constexpr int kNoStatus = -1;

// Opens the update and announces the checksum of the blob, each step
// followed by its pause; false (and the cause printed) when a write fails.
bool openUpdate(Device& device, unsigned char* data, unsigned int length) {
    I2C_RW_STATE& state = device.rw_state;
    state.reg_addr = UPDATE_FLAG_REG;
    state.reg_value = protocol::kOpenUpdateCommand;
    int ret = device.write32(&state);
    if (ret != 0) {
        std::printf("[%s] Write update flag error, ret: %d\n\n", kOperation, ret);
        return false;
    }
    std::printf("%s\n", protocol::upload_line::kFlagWritten);
    usleep(protocol::kPauseAfterFlagUs);

    state.reg_addr = CHECKSUM_REG;
    state.reg_value = static_cast<uint32_t>(device.calcCheckSum(data, static_cast<int>(length)));
    ret = device.write32(&state);
    if (ret != 0) {
        std::printf("[%s] Write checksum error, ret: %d\n", kOperation, ret);
        return false;
    }
    std::printf("%s\n", protocol::upload_line::kChecksumWritten);
    usleep(protocol::kPauseAfterChecksumUs);
    return true;
}

// Sends the blob in frames of the data register and 16 bytes, each full one
// followed by its pause, then the last frame with the rest (possibly none),
// which ends the update; false (and the cause printed) when a frame fails.
bool sendFrames(Device& device, const unsigned char* data, unsigned int length) {
    constexpr unsigned kFrameSize = protocol::kFramePrefix + protocol::kFramePayload;
    std::unique_ptr<unsigned char[]> frame(new (std::nothrow) unsigned char[kFrameSize]);
    if (!frame) {
        std::printf("[%s] Fail to alloc memory.\n", kOperation);
        return false;
    }
    frame[0] = static_cast<unsigned char>(TUNING_DATA_REG >> 8);
    frame[1] = static_cast<unsigned char>(TUNING_DATA_REG & 0xFF);

    const unsigned fullFrames = length / protocol::kFramePayload;
    for (unsigned k = 0; k < fullFrames; ++k) {
        std::memcpy(&frame[protocol::kFramePrefix], data + std::size_t{k} * protocol::kFramePayload,
                    protocol::kFramePayload);
        const int ret = device.i2c_write_data(&device.rw_state, frame.get(), kFrameSize);
        if (ret != 0) {
            std::printf("[%s] Write firmware data failed, ret: %d, block: %d\n", kOperation, ret,
                        static_cast<int>(k));
            return false;
        }
        usleep(protocol::kPauseAfterFrameUs);
    }
    const unsigned rest = length % protocol::kFramePayload;
    if (rest != 0) {
        std::memcpy(&frame[protocol::kFramePrefix], data + std::size_t{fullFrames} * protocol::kFramePayload,
                    rest);
    }
    const int ret = device.i2c_write_data(&device.rw_state, frame.get(),
                                          static_cast<unsigned short>(protocol::kFramePrefix + rest));
    if (ret != 0) {
        std::printf("[%s] Write firmware data failed, ret: %d\n", kOperation, ret);
        return false;
    }
    return true;
}

// Polls the update flag for the module's verdict: 0 when it stored the
// blob, -1 when it refused it or gave no verdict in time.
int awaitVerdict(Device& device) {
    I2C_RW_STATE& state = device.rw_state;
    for (int poll = 0; poll < protocol::kStatusPolls; ++poll) {
        usleep(protocol::kPauseBeforePollUs);
        state.reg_addr = UPDATE_FLAG_REG;
        const int ret = device.read32(&state);
        int status = kNoStatus;
        if (ret != 0) {
            std::printf("%s, ret: %d\n", protocol::upload_line::kStatusReadFailed, ret);
        } else {
            const uint32_t value = state.reg_value;
            if (value == protocol::kStatusSuccess) {
                std::printf("%s\n", protocol::upload_line::kSucceeded);
                return 0;
            }
            if (value == protocol::kStatusVerifyFailed || value == protocol::kStatusTooLarge) {
                device.read32(&state);  // the detail value; its result is not looked at
                std::printf("%s val: %d\n",
                            value == protocol::kStatusVerifyFailed ? protocol::upload_line::kVerifyFailed
                                                                   : protocol::upload_line::kTooLarge,
                            static_cast<int>(state.reg_value));
                return -1;
            }
            status = static_cast<int>(value);
        }
        std::printf("%s%d\n", protocol::upload_line::kStatus, status);
    }
    std::printf("%s\n", protocol::upload_line::kNoVerdict);
    return -1;
}

}  // namespace

int Device::set_tuning_data(unsigned char* data, unsigned int length) {
    if (!openUpdate(*this, data, length) || !sendFrames(*this, data, length)) {
        return -1;
    }
    std::printf("%s\n", protocol::upload_line::kAllSent);
    std::printf("%s\n", protocol::upload_line::kUpdating);
    return awaitVerdict(*this);
}

}  // namespace Ovelin
