// SPDX-License-Identifier: LGPL-2.1-or-later
// Queries built directly on the register map: identity, version, info words.
#include "ovelin_tessaly.hpp"

#include <cstdio>

#include "module/protocol.hpp"

namespace Ovelin {

int Device::probe() {
    rw_state.reg_addr = DEVICE_ID_REG;
    // The read is tested first: when it fails, reg_value still holds whatever an earlier transfer
    // left there and must not be compared.
    return read32(&rw_state) == 0 && rw_state.reg_value == protocol::kModuleIdentity ? 1 : 0;
}

int Device::get_version() {
    rw_state.reg_addr = VERSION_REG;
    if (read32(&rw_state) != 0) {
        std::printf("[%s] Read failed\n", "get_version");
        return -2;
    }
    return static_cast<int>(rw_state.reg_value);
}

int Device::get_info(unsigned int index) {
    // Two steps in fixed order: the index is written first, then the value register is read. Both
    // share rw_state, so read32 replaces the index in reg_value with the answer.
    rw_state.reg_addr = INFO_INDEX_REG;
    rw_state.reg_value = index;
    if (write32(&rw_state) != 0) {
        std::printf("[%s] Write failed\n", "get_info");
        return -1;
    }
    rw_state.reg_addr = INFO_VALUE_REG;
    if (read32(&rw_state) != 0) {
        std::printf("[%s] Read failed\n", "get_info");
        return -1;
    }
    return static_cast<int>(rw_state.reg_value);
}

}  // namespace Ovelin
