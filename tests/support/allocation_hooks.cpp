// SPDX-License-Identifier: LGPL-2.1-or-later
#include "allocation_hooks.hpp"

#include "global_allocator.hpp"

namespace {

// A fixed array, so that recording allocates nothing itself.
constexpr std::size_t kCapacity = 256;
std::size_t gSizes[kCapacity];
std::size_t gCount = 0;
bool gRecording = false;
constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);
std::size_t gLimit = kNoLimit;

// Sizes past the 256th are left out of the log but are still held to the limit. A request of
// exactly gLimit bytes passes; one byte more fails.
bool logAndLimit(std::size_t size) {
    if (gRecording && gCount < kCapacity) {
        gSizes[gCount++] = size;
    }
    return size <= gLimit;
}

}  // namespace

AllocationLog::AllocationLog() {
    gCount = 0;
    gRecording = true;
    setAllocationHook(logAndLimit);
}

AllocationLog::~AllocationLog() { gRecording = false; }

std::vector<std::size_t> AllocationLog::stop() {
    // Recording stops first, because the vector built next allocates through the same hook and
    // would append its own size.
    gRecording = false;
    return std::vector<std::size_t>(gSizes, gSizes + gCount);
}

AllocationLimit::AllocationLimit(std::size_t bytes) {
    gLimit = bytes;
    setAllocationHook(logAndLimit);
}

// The hook stays installed, but no size exceeds kNoLimit, so it refuses nothing.
AllocationLimit::~AllocationLimit() { gLimit = kNoLimit; }
