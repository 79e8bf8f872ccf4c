// Upload of a new tuning blob: update flag, checksum, 16-byte data frames
// and the module's status polls.
#include "ovelin_tessaly.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace Ovelin {

namespace {
constexpr uint32_t kOpenUpdateCommand = 0x00100001;
constexpr unsigned kFramePayload = 16;
constexpr unsigned kFramePrefix = 2;
constexpr useconds_t kPauseAfterFlagUs = 1000000;
constexpr useconds_t kPauseAfterChecksumUs = 100000;
constexpr useconds_t kPauseAfterFrameUs = 10000;
constexpr useconds_t kPauseBeforePollUs = 5000000;
constexpr int kStatusPolls = 2;
constexpr uint32_t kStatusSuccess = 0;
constexpr uint32_t kStatusVerifyFailed = 2;
constexpr uint32_t kStatusTooLarge = 3;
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
    rw_state.reg_value = kOpenUpdateCommand;
    int ret = write32(&rw_state);
    if (ret != 0) {
        std::printf("[%s] Write update flag error, ret: %d\n\n", kOperation, ret);
        return -1;
    }
    std::printf("[%s] Write update flag.\n", kOperation);
    usleep(kPauseAfterFlagUs);

    rw_state.reg_addr = CHECKSUM_REG;
    rw_state.reg_value = static_cast<uint32_t>(calcCheckSum(data, static_cast<int>(length)));
    ret = write32(&rw_state);
    if (ret != 0) {
        std::printf("[%s] Write checksum error, ret: %d\n", kOperation, ret);
        return -1;
    }
    std::printf("[%s] Write checksum.\n", kOperation);
    usleep(kPauseAfterChecksumUs);

    std::unique_ptr<unsigned char[]> frame(new (std::nothrow) unsigned char[kFramePrefix + kFramePayload]);
    if (!frame) {
        std::printf("[%s] Fail to alloc memory.\n", kOperation);
        return -1;
    }
    frame[0] = static_cast<unsigned char>(TUNING_DATA_REG >> 8);
    frame[1] = static_cast<unsigned char>(TUNING_DATA_REG & 0xFF);

    const unsigned fullFrames = length / kFramePayload;
    for (unsigned k = 0; k < fullFrames; ++k) {
        std::memcpy(&frame[kFramePrefix], data + std::size_t{k} * kFramePayload, kFramePayload);
        ret = i2c_write_data(&rw_state, frame.get(), kFramePrefix + kFramePayload);
        if (ret != 0) {
            std::printf("[%s] Write firmware data failed, ret: %d, block: %d\n", kOperation, ret,
                        static_cast<int>(k));
            return -1;
        }
        usleep(kPauseAfterFrameUs);
    }
    const unsigned rest = length % kFramePayload;
    if (rest != 0) {
        std::memcpy(&frame[kFramePrefix], data + std::size_t{fullFrames} * kFramePayload, rest);
    }
    ret = i2c_write_data(&rw_state, frame.get(), static_cast<unsigned short>(kFramePrefix + rest));
    if (ret != 0) {
        std::printf("[%s] Write firmware data failed, ret: %d\n", kOperation, ret);
        return -1;
    }
    frame.reset();
    std::printf("[%s] All data has been sent.\n", kOperation);
    std::printf("[%s] Updating...\n", kOperation);

    for (int poll = 0; poll < kStatusPolls; ++poll) {
        usleep(kPauseBeforePollUs);
        rw_state.reg_addr = UPDATE_FLAG_REG;
        ret = read32(&rw_state);
        int status = kNoStatus;
        if (ret != 0) {
            std::printf("[%s] Read update flag failed, ret: %d\n", kOperation, ret);
        } else {
            const uint32_t value = rw_state.reg_value;
            if (value == kStatusSuccess) {
                std::printf("[%s] Firmware update successful.\n", kOperation);
                return 0;
            }
            if (value == kStatusVerifyFailed || value == kStatusTooLarge) {
                read32(&rw_state);  // the detail value; its result is not looked at
                std::printf(value == kStatusVerifyFailed ? "[%s] Firmware verification failed. val: %d\n"
                                                         : "[%s] Firmware too large. val: %d\n",
                            kOperation, static_cast<int>(rw_state.reg_value));
                return -1;
            }
            status = static_cast<int>(value);
        }
        std::printf("[%s] flag: %d\n", kOperation, status);
    }
    std::printf("[%s] Firmware update failed.\n", kOperation);
    return -1;
}

}  // namespace Ovelin
