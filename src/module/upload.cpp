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

namespace {
// Shown as the status of a poll whose read failed: no status was read.
constexpr int kNoStatus = -1;
}  // namespace

int Device::calcCheckSum(unsigned char* data, int length) {
    uint32_t sum = 0;
    for (int i = 0; i < length; ++i) {
        sum += data[i];
    }
    return static_cast<int>(~sum);
}

int Device::set_tuning_data(unsigned char* data, unsigned int length) {
    static const char* const kOperation = "set_tuning_data";

    rw_state.reg_addr = UPDATE_FLAG_REG;
    rw_state.reg_value = protocol::kOpenUpdateCommand;
    int ret = write32(&rw_state);
    if (ret != 0) {
        std::printf("[%s] Write update flag error, ret: %d\n\n", kOperation, ret);
        return -1;
    }
    std::printf("%s\n", protocol::upload_line::kFlagWritten);
    usleep(protocol::kPauseAfterFlagUs);

    rw_state.reg_addr = CHECKSUM_REG;
    rw_state.reg_value = static_cast<uint32_t>(calcCheckSum(data, static_cast<int>(length)));
    ret = write32(&rw_state);
    if (ret != 0) {
        std::printf("[%s] Write checksum error, ret: %d\n", kOperation, ret);
        return -1;
    }
    std::printf("%s\n", protocol::upload_line::kChecksumWritten);
    usleep(protocol::kPauseAfterChecksumUs);

    constexpr unsigned kFrameSize = protocol::kFramePrefix + protocol::kFramePayload;
    std::unique_ptr<unsigned char[]> frame(new (std::nothrow) unsigned char[kFrameSize]);
    if (!frame) {
        std::printf("[%s] Fail to alloc memory.\n", kOperation);
        return -1;
    }
    frame[0] = static_cast<unsigned char>(TUNING_DATA_REG >> 8);
    frame[1] = static_cast<unsigned char>(TUNING_DATA_REG & 0xFF);

    const unsigned fullFrames = length / protocol::kFramePayload;
    for (unsigned k = 0; k < fullFrames; ++k) {
        std::memcpy(&frame[protocol::kFramePrefix], data + std::size_t{k} * protocol::kFramePayload,
                    protocol::kFramePayload);
        ret = i2c_write_data(&rw_state, frame.get(), kFrameSize);
        if (ret != 0) {
            std::printf("[%s] Write firmware data failed, ret: %d, block: %d\n", kOperation, ret,
                        static_cast<int>(k));
            return -1;
        }
        usleep(protocol::kPauseAfterFrameUs);
    }
    const unsigned rest = length % protocol::kFramePayload;
    if (rest != 0) {
        std::memcpy(&frame[protocol::kFramePrefix], data + std::size_t{fullFrames} * protocol::kFramePayload,
                    rest);
    }
    ret = i2c_write_data(&rw_state, frame.get(), static_cast<unsigned short>(protocol::kFramePrefix + rest));
    if (ret != 0) {
        std::printf("[%s] Write firmware data failed, ret: %d\n", kOperation, ret);
        return -1;
    }
    frame.reset();
    std::printf("%s\n", protocol::upload_line::kAllSent);
    std::printf("%s\n", protocol::upload_line::kUpdating);

    for (int poll = 0; poll < protocol::kStatusPolls; ++poll) {
        usleep(protocol::kPauseBeforePollUs);
        rw_state.reg_addr = UPDATE_FLAG_REG;
        ret = read32(&rw_state);
        int status = kNoStatus;
        if (ret != 0) {
            std::printf("%s, ret: %d\n", protocol::upload_line::kStatusReadFailed, ret);
        } else {
            const uint32_t value = rw_state.reg_value;
            if (value == protocol::kStatusSuccess) {
                std::printf("%s\n", protocol::upload_line::kSucceeded);
                return 0;
            }
            if (value == protocol::kStatusVerifyFailed || value == protocol::kStatusTooLarge) {
                read32(&rw_state);  // the detail value; its result is not looked at
                std::printf("%s val: %d\n",
                            value == protocol::kStatusVerifyFailed ? protocol::upload_line::kVerifyFailed
                                                                   : protocol::upload_line::kTooLarge,
                            static_cast<int>(rw_state.reg_value));
                return -1;
            }
            status = static_cast<int>(value);
        }
        std::printf("%s%d\n", protocol::upload_line::kStatus, status);
    }
    std::printf("%s\n", protocol::upload_line::kNoVerdict);
    return -1;
}

}  // namespace Ovelin
