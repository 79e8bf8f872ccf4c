// SPDX-License-Identifier: LGPL-2.1-or-later
// What a test sees of the allocations of a call, through the hook of the
// replaced global allocation functions (global_allocator.hpp), which the
// library's allocations go through too: a log of the sizes that operator new
// is asked for, and a limit above which a request fails as if memory ran out.
// One log and one limit at a time, on one thread.
#ifndef OVELIN_TESTS_SUPPORT_ALLOCATION_HOOKS_HPP
#define OVELIN_TESTS_SUPPORT_ALLOCATION_HOOKS_HPP

#include <cstddef>
#include <vector>

// Records the requested sizes while it lives, so that a test can see how a
// call grows its buffers.
class AllocationLog {
public:
    AllocationLog();
    ~AllocationLog();
    AllocationLog(const AllocationLog&) = delete;
    AllocationLog& operator=(const AllocationLog&) = delete;

    // Ends the recording and returns the requested sizes in order.
    std::vector<std::size_t> stop();
};

// While it lives, a request of more than `bytes` fails: operator new throws
// std::bad_alloc, the nothrow forms return null. Nothing that large is ever
// allocated, on any target.
class AllocationLimit {
public:
    explicit AllocationLimit(std::size_t bytes);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

#endif  // OVELIN_TESTS_SUPPORT_ALLOCATION_HOOKS_HPP
