// SPDX-License-Identifier: LGPL-2.1-or-later
// A preload that makes a program run out of memory where an address-space
// limit cannot be set on it alone: under qemu-user, ulimit -v binds the
// emulator too, and qemu ignores the limits that the emulated program sets.
// With OVELIN_MEMORY_LIMIT_KIB=N in its environment, every operator new of
// the program fails once the C library's heap holds N KiB (what malloc has
// handed out, mapped blocks included), as under an address-space limit.
// Preloaded, its allocation functions come before the C++ library's.
#include <malloc.h>

#include <cstddef>
#include <cstdlib>

#include "global_allocator.hpp"

namespace {

std::size_t g_limit = 0;
std::size_t g_requests = 0;
std::size_t g_inUse = 0;

// mallinfo2 walks the heap's bins: it is asked again every 256 requests,
// and for every large one, which leaves the limit a few KiB of slack.
bool withinLimit(std::size_t size) {
    constexpr std::size_t kLarge = 64 * 1024;
    if (size >= kLarge || g_requests++ % 256 == 0) {
        const struct mallinfo2 heap = mallinfo2();
        g_inUse = heap.uordblks + heap.hblkhd;
    }
    return g_inUse + size <= g_limit;
}

__attribute__((constructor)) void installLimit() {
    const char* kib = std::getenv("OVELIN_MEMORY_LIMIT_KIB");
    if (kib != nullptr && *kib != '\0') {
        g_limit = std::strtoull(kib, nullptr, 10) * 1024;
        setAllocationHook(withinLimit);
    }
}

}  // namespace
