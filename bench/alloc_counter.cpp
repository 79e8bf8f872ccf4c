// SPDX-License-Identifier: LGPL-2.1-or-later
// Replaces the global operator new and delete of the benchmark program. The
// library and the emulator are shared objects whose operator new resolves to
// the program's, so their allocations pass through here too.
#include "alloc_counter.hpp"

#include <execinfo.h>
#include <link.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "harness.hpp"

namespace bench {

namespace {

constexpr std::size_t kSizesKept = 16;
constexpr int kFramesLooked = 24;

// Fixed storage: nothing here may allocate while a tally is open.
struct Counts {
    std::size_t count;
    std::size_t bytes;
    std::size_t sizes[kSizesKept];
};

// The addresses that one loaded shared object spans.
struct Span {
    std::uintptr_t low;
    std::uintptr_t high;

    bool holds(const void* address) const {
        const auto at = reinterpret_cast<std::uintptr_t>(address);
        return at >= low && at < high;
    }
};

struct Tally {
    bool open;
    Span library;
    Span emulator;
    Counts libraryCounts;
    Counts emulatorCounts;
    Counts other;
};

Tally g_tally;
thread_local bool t_counting = false;  // the tally's own work is not counted

struct SpanSearch {
    const char* name;
    Span span;
};

int findSpan(dl_phdr_info* object, std::size_t, void* data) {
    auto* search = static_cast<SpanSearch*>(data);
    if (object->dlpi_name == nullptr || std::strstr(object->dlpi_name, search->name) == nullptr) {
        return 0;
    }
    Span span{UINTPTR_MAX, 0};
    for (int i = 0; i < object->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = object->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD) {
            span.low = std::min<std::uintptr_t>(span.low, object->dlpi_addr + segment.p_vaddr);
            span.high =
                std::max<std::uintptr_t>(span.high, object->dlpi_addr + segment.p_vaddr + segment.p_memsz);
        }
    }
    search->span = span;
    return 1;
}

// An empty span when no such object is loaded.
Span spanOf(const char* name) {
    SpanSearch search{name, {0, 0}};
    dl_iterate_phdr(findSpan, &search);
    return search.span;
}

void add(Counts& counts, std::size_t size) {
    if (counts.count < kSizesKept) {
        counts.sizes[counts.count] = size;
    }
    ++counts.count;
    counts.bytes += size;
}

// The first frame in the library or in the emulator decides who asked; the
// program's and the standard library's frames are looked through.
void record(std::size_t size) {
    if (!g_tally.open || t_counting) {
        return;
    }
    t_counting = true;
    void* frames[kFramesLooked];
    const int depth = backtrace(frames, kFramesLooked);
    Counts* owner = &g_tally.other;
    for (int i = 0; i < depth; ++i) {
        if (g_tally.library.holds(frames[i])) {
            owner = &g_tally.libraryCounts;
            break;
        }
        if (g_tally.emulator.holds(frames[i])) {
            owner = &g_tally.emulatorCounts;
            break;
        }
    }
    add(*owner, size);
    t_counting = false;
}

Allocations toAllocations(const Counts& counts) {
    Allocations result;
    result.count = counts.count;
    result.bytes = counts.bytes;
    result.sizes.assign(counts.sizes, counts.sizes + std::min(counts.count, kSizesKept));
    return result;
}

void* allocate(std::size_t size) {
    record(size);
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    record(size);
    const std::size_t align = static_cast<std::size_t>(alignment);
    void* block = nullptr;
    if (posix_memalign(&block, align < sizeof(void*) ? sizeof(void*) : align, size == 0 ? 1 : size) == 0) {
        return block;
    }
    throw std::bad_alloc();
}

}  // namespace

void startAllocationTally(const char* libraryName, const char* emulatorName) {
    // The first backtrace loads the unwinder; do that outside the tally.
    void* warmUp[1];
    backtrace(warmUp, 1);
    g_tally = Tally{};
    g_tally.library = spanOf(libraryName);
    g_tally.emulator = spanOf(emulatorName);
    g_tally.open = true;
}

AllocationTally stopAllocationTally() {
    g_tally.open = false;
    return {toAllocations(g_tally.libraryCounts), toAllocations(g_tally.emulatorCounts),
            toAllocations(g_tally.other)};
}

std::string describeAllocations(const Allocations& allocations) {
    if (allocations.count == 0) {
        return "none";
    }
    // Runs of equal sizes are shown once with their count: "1 x 20,032 B".
    std::string text;
    std::size_t i = 0;
    while (i < allocations.sizes.size()) {
        std::size_t run = 1;
        while (i + run < allocations.sizes.size() && allocations.sizes[i + run] == allocations.sizes[i]) {
            ++run;
        }
        text += (text.empty() ? "" : " + ") + std::to_string(run) + " x " + bytes(allocations.sizes[i]);
        i += run;
    }
    if (allocations.count > allocations.sizes.size()) {
        text += " + " + std::to_string(allocations.count - allocations.sizes.size()) + " more";
    }
    return text;
}

}  // namespace bench

void* operator new(std::size_t size) { return bench::allocate(size); }
void* operator new[](std::size_t size) { return bench::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return bench::allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return bench::allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return bench::allocateAligned(size, alignment);
}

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
