// SPDX-License-Identifier: LGPL-2.1-or-later
// Download of the stored tuning blob in 64-byte blocks.
#include "ovelin_tessaly.hpp"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "module/protocol.hpp"

namespace Ovelin {

// Returns whole blocks, so the result can run up to 63 bytes past the announced size. An empty
// vector means a failure or nothing stored; a size above the limit throws before anything is
// allocated.
std::vector<unsigned char> Device::get_tuning_data() {
    uint32_t announced = 0;
    if (protocol::readAnnouncedSize(*this, announced) != 0) {
        std::printf("%s\n", protocol::download_line::kSizeReadFailed);
        return {};
    }
    if (announced == protocol::kNothingStored) {
        std::printf("%s\n", protocol::download_line::kNothingStored);
        return {};
    }
    if (announced > protocol::kMaxAnnouncedSize) {
        throw std::length_error("cannot create std::vector larger than max_size()");
    }
    // Rounds up: 100 announced bytes give (100 + 63) / 64 = 2 blocks, 128 bytes. Widening first
    // keeps the sum out of 32-bit arithmetic where size_t is wider.
    const std::size_t blocks = (std::size_t{announced} + protocol::kBlockSize - 1) / protocol::kBlockSize;
    std::vector<unsigned char> data(blocks * protocol::kBlockSize);

    rw_state.reg_addr = READ_START_REG;
    rw_state.reg_value = protocol::kReadStartCommand;
    if (write32(&rw_state) != 0) {
        std::printf("%s\n", protocol::download_line::kStartFailed);
        return {};
    }
    for (std::size_t block = 0; block < blocks; ++block) {
        // Every block is read from the same register and no offset is sent, so a block's place in
        // data follows from the order of the reads alone.
        rw_state.reg_addr = TUNING_DATA_REG;
        if (i2c_read_reg(&rw_state, data.data() + block * protocol::kBlockSize, protocol::kBlockSize) != 0) {
            // Show how many bytes arrived before the failed block.
            std::printf("%s%d\n", protocol::download_line::kBlockFailed,
                        static_cast<int>(block * protocol::kBlockSize));
            // Blocks that did arrive are dropped, so callers never get a partial blob.
            return {};
        }
        usleep(protocol::kPauseAfterBlockUs);
    }
    return data;
}

}  // namespace Ovelin
