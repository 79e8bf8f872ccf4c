// SPDX-License-Identifier: LGPL-2.1-or-later
#include "module/transfer_timing.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tessaly {

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

std::string pauseText(double seconds) {
    // Rounding keeps a product just below a whole number from losing a unit: 0.003 becomes 3000,
    // shown as "3 ms", and 1.0 becomes 1000000, shown as "1 s".
    const long long microseconds = std::llround(seconds * 1e6);
    return microseconds % 1000000 == 0 ? std::to_string(microseconds / 1000000) + " s"
                                       : std::to_string(microseconds / 1000) + " ms";
}

std::uint64_t downloadBlocks(std::uint64_t bytes) {
    // Rounds up: 0 bytes take no block, kBlockBytes take one and kBlockBytes + 1 take two.
    return (bytes + kBlockBytes - 1) / kBlockBytes;
}

std::size_t pacedFrames(std::size_t bytes) {
    return bytes / kFrameBytes;
}

double downloadSeconds(std::uint64_t bytes) {
    return static_cast<double>(downloadBlocks(bytes)) * kBlockPause;
}

double sendingSeconds(std::size_t bytes) {
    return kFlagPause + kChecksumPause + static_cast<double>(pacedFrames(bytes)) * kFramePause;
}

double secondsLeftToSend(std::size_t frames) {
    return static_cast<double>(frames) * kFramePause + kPollPause;
}

double secondsToNextPoll(double waited) {
    // At 2.25 pauses the remainder is 0.25, so 0.75 of a pause is left; exactly on a multiple, a
    // full pause is given.
    return std::max(0.0, kPollPause - std::fmod(waited, kPollPause));
}

std::uint64_t estimatedSteps(double elapsed, double pause, std::uint64_t steps) {
    // Without this return, steps - 1 would wrap round to the largest unsigned value and lift the
    // cap.
    if (steps == 0) {
        return 0;
    }
    return std::min<std::uint64_t>(steps - 1, static_cast<std::uint64_t>(std::max(0.0, elapsed) / pause));
}

}  // namespace tessaly
