// SPDX-License-Identifier: LGPL-2.1-or-later
#include "allocation_hooks.hpp"

#include <cstdlib>
#include <new>

namespace {

// A fixed array, so that recording allocates nothing itself.
constexpr std::size_t kCapacity = 256;
std::size_t gSizes[kCapacity];
std::size_t gCount = 0;
bool gRecording = false;
constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);
std::size_t gLimit = kNoLimit;

void* allocate(std::size_t size) noexcept {
    if (gRecording && gCount < kCapacity) {
        gSizes[gCount++] = size;
    }
    if (size > gLimit) {
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

AllocationLog::AllocationLog() {
    gCount = 0;
    gRecording = true;
}

AllocationLog::~AllocationLog() { gRecording = false; }

std::vector<std::size_t> AllocationLog::stop() {
    gRecording = false;
    return std::vector<std::size_t>(gSizes, gSizes + gCount);
}

AllocationLimit::AllocationLimit(std::size_t bytes) { gLimit = bytes; }

AllocationLimit::~AllocationLimit() { gLimit = kNoLimit; }

// Every plain and nothrow form is replaced, so that each block is released by
// the same family that allocated it (AddressSanitizer checks that).
void* operator new(std::size_t size) {
    if (void* block = allocate(size)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
