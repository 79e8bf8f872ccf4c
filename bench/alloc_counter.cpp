// SPDX-License-Identifier: LGPL-2.1-or-later
// Counts through the hook of the program's global allocation functions
// (tests/support/global_allocator.cpp, which the benchmark links), which the
// library's and the emulator's allocations pass through too.
#include "alloc_counter.hpp"

#include <execinfo.h>
#include <link.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "global_allocator.hpp"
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

// The hook while a tally is open. The first frame in the library or in the
// emulator decides who asked; the program's and the standard library's frames
// are looked through.
bool record(std::size_t size) {
    if (t_counting) {
        return true;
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
    return true;
}

Allocations toAllocations(const Counts& counts) {
    Allocations result;
    result.count = counts.count;
    result.bytes = counts.bytes;
    result.sizes.assign(counts.sizes, counts.sizes + std::min(counts.count, kSizesKept));
    return result;
}

}  // namespace

void startAllocationTally(const char* libraryName, const char* emulatorName) {
    // The first backtrace loads the unwinder; do that outside the tally.
    void* warmUp[1];
    backtrace(warmUp, 1);
    g_tally = Tally{};
    g_tally.library = spanOf(libraryName);
    g_tally.emulator = spanOf(emulatorName);
    setAllocationHook(record);
}

AllocationTally stopAllocationTally() {
    setAllocationHook(nullptr);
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
