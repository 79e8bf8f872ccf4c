// Download of the stored tuning blob in 64-byte blocks.
#include "ovelin_tessaly.hpp"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace Ovelin {

namespace {
constexpr uint32_t kEmptyMarker = 0xFFFFFFFF;
constexpr uint32_t kReadStartCommand = 0x00400001;
constexpr std::size_t kBlockSize = 64;
// 64 * N must fit a signed 32-bit length, on every platform alike.
constexpr uint32_t kMaxAnnouncedSize = 0x7FFFFFC0;
constexpr useconds_t kPauseAfterBlockUs = 3000;
}  // namespace

std::vector<unsigned char> Device::get_tuning_data() {
    static const char* const kOperation = "get_tuning_data";

    rw_state.reg_addr = TUNING_SIZE_REG;
    if (read32(&rw_state) != 0) {
        std::printf("[%s] Read failed\n", kOperation);
        return {};
    }
    const uint32_t announced = rw_state.reg_value;
    if (announced == kEmptyMarker) {
        std::printf("[%s] Failed to get data: empty.\n", kOperation);
        return {};
    }
    if (announced > kMaxAnnouncedSize) {
        throw std::length_error("cannot create std::vector larger than max_size()");
    }
    const std::size_t blocks = (std::size_t{announced} + kBlockSize - 1) / kBlockSize;
    std::vector<unsigned char> data(blocks * kBlockSize);

    rw_state.reg_addr = READ_START_REG;
    rw_state.reg_value = kReadStartCommand;
    if (write32(&rw_state) != 0) {
        std::printf("[%s] Write failed\n", kOperation);
        return {};
    }
    for (std::size_t block = 0; block < blocks; ++block) {
        rw_state.reg_addr = TUNING_DATA_REG;
        if (i2c_read_reg(&rw_state, data.data() + block * kBlockSize, kBlockSize) != 0) {
            // Show how many bytes arrived before the failed block.
            std::printf("[%s] Read failed, Length: %d\n", kOperation, static_cast<int>(block * kBlockSize));
            return {};
        }
        usleep(kPauseAfterBlockUs);
    }
    return data;
}

}  // namespace Ovelin
