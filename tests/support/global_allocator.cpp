// SPDX-License-Identifier: LGPL-2.1-or-later
#include "global_allocator.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The constexpr constructor makes this null before any dynamic initialiser runs, so allocations
// made during static initialisation already find a valid value.
std::atomic<AllocationHook> g_hook{nullptr};

bool allowed(std::size_t size) {
    // Loaded once, so that the null test and the call use the same pointer even if another thread
    // exchanges the hook in between.
    const AllocationHook hook = g_hook.load(std::memory_order_relaxed);
    return hook == nullptr || hook(size);
}

// Being noexcept, this turns an exception thrown by a hook into std::terminate.
void* allocate(std::size_t size) noexcept {
    // malloc(0) may return null, which operator new would take for exhausted memory, so one byte
    // is requested instead. The hook has still seen the size 0.
    return allowed(size) ? std::malloc(size == 0 ? 1 : size) : nullptr;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    if (!allowed(size)) {
        return nullptr;
    }
    const auto align = static_cast<std::size_t>(alignment);
    void* block = nullptr;
    // posix_memalign accepts only powers of two that are multiples of sizeof(void*), so an
    // alignment of 2 is raised to 8 where pointers have 8 bytes. Failure shows in the return
    // value, not in errno.
    return posix_memalign(&block, align < sizeof(void*) ? sizeof(void*) : align, size == 0 ? 1 : size) == 0
               ? block
               : nullptr;
}

}  // namespace

AllocationHook setAllocationHook(AllocationHook hook) {
    return g_hook.exchange(hook);
}

// Every plain, nothrow and aligned form is replaced, so that each block is
// released by the same family that allocated it (AddressSanitizer checks
// that).
void* operator new(std::size_t size) {
    if (void* block = allocate(size)) {
        return block;
    }
    // A refusal by the hook and a failed malloc both arrive here as null. The array form forwards
    // to this one and so throws likewise.
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* block = allocateAligned(size, alignment)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateAligned(size, alignment);
}

// All forms below can ignore size and alignment, since free takes blocks from malloc and
// posix_memalign alike and does nothing for null.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
