// SPDX-License-Identifier: LGPL-2.1-or-later
// The module's link protocol as the library speaks it: address, identity,
// commands and status values, block and frame sizes, every pause, the poll
// count, and the diagnostic lines that callers outside src/module follow.
// Internal: neither installed nor exported. The register numbers belong to
// the public interface and stay in ovelin_tessaly.hpp.
#ifndef OVELIN_MODULE_PROTOCOL_HPP
#define OVELIN_MODULE_PROTOCOL_HPP

#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "ovelin_tessaly.hpp"

namespace Ovelin {
namespace protocol {

// The module's fixed 7-bit address and the identity it answers with.
inline constexpr uint16_t kModuleAddress = 0x0C;
inline constexpr uint32_t kModuleIdentity = 0x30;

// Download: the size register reads this when nothing is stored.
inline constexpr uint32_t kNothingStored = 0xFFFFFFFF;
inline constexpr uint32_t kReadStartCommand = 0x00400001;
inline constexpr std::size_t kBlockSize = 64;
// 64 * N must fit a signed 32-bit length, on every platform alike.
inline constexpr uint32_t kMaxAnnouncedSize = 0x7FFFFFC0;
inline constexpr useconds_t kPauseAfterBlockUs = 3000;

// Upload: update flag, checksum, 16-byte frames, then the verdict polls.
inline constexpr uint32_t kOpenUpdateCommand = 0x00100001;
inline constexpr unsigned kFramePayload = 16;
inline constexpr unsigned kFramePrefix = 2;
inline constexpr useconds_t kPauseAfterFlagUs = 1000000;
inline constexpr useconds_t kPauseAfterChecksumUs = 100000;
inline constexpr useconds_t kPauseAfterFrameUs = 10000;
inline constexpr useconds_t kPauseBeforePollUs = 5000000;
inline constexpr int kStatusPolls = 2;
inline constexpr uint32_t kStatusSuccess = 0;
inline constexpr uint32_t kStatusVerifyFailed = 2;
inline constexpr uint32_t kStatusTooLarge = 3;

// The upload's diagnostic lines that mark its stages and its verdict, as the
// library prints them (without the newline). The two failure verdicts are
// followed by " val: N", a failed status read by ", ret: N", and kStatus by
// the status read (or -1 after a failed read) as a signed number.
namespace upload_line {
inline constexpr char kFlagWritten[] = "[set_tuning_data] Write update flag.";
inline constexpr char kChecksumWritten[] = "[set_tuning_data] Write checksum.";
inline constexpr char kAllSent[] = "[set_tuning_data] All data has been sent.";
inline constexpr char kUpdating[] = "[set_tuning_data] Updating...";
inline constexpr char kSucceeded[] = "[set_tuning_data] Firmware update successful.";
inline constexpr char kVerifyFailed[] = "[set_tuning_data] Firmware verification failed.";
inline constexpr char kTooLarge[] = "[set_tuning_data] Firmware too large.";
inline constexpr char kNoVerdict[] = "[set_tuning_data] Firmware update failed.";
inline constexpr char kStatusReadFailed[] = "[set_tuning_data] Read update flag failed";
inline constexpr char kStatus[] = "[set_tuning_data] flag: ";
}  // namespace upload_line

// The download's diagnostic lines of its failures, as the library prints them
// (without the newline). kBlockFailed is followed by the number of bytes
// that arrived before the failed block.
namespace download_line {
inline constexpr char kSizeReadFailed[] = "[get_tuning_data] Read failed";
inline constexpr char kNothingStored[] = "[get_tuning_data] Failed to get data: empty.";
inline constexpr char kStartFailed[] = "[get_tuning_data] Write failed";
inline constexpr char kBlockFailed[] = "[get_tuning_data] Read failed, Length: ";
}  // namespace download_line

// Reads the size the module announces for its stored blob; 0 on success.
inline int readAnnouncedSize(Device& device, uint32_t& size) {
    device.rw_state.reg_addr = TUNING_SIZE_REG;
    const int ret = device.read32(&device.rw_state);
    if (ret == 0) {
        size = device.rw_state.reg_value;
    }
    return ret;
}

}  // namespace protocol
}  // namespace Ovelin

#endif  // OVELIN_MODULE_PROTOCOL_HPP
