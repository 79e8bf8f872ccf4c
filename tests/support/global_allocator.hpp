// SPDX-License-Identifier: LGPL-2.1-or-later
// The one replacement of the global allocation functions, for the test
// programs (through allocation_hooks.hpp) and the benchmark that link it:
// every form of operator new and delete, on malloc and free. The library and
// the emulator are shared objects whose operator new resolves to the
// program's, so their requests pass through here too, and a hook sees each
// of them first.
#ifndef OVELIN_TESTS_SUPPORT_GLOBAL_ALLOCATOR_HPP
#define OVELIN_TESTS_SUPPORT_GLOBAL_ALLOCATOR_HPP

#include <cstddef>

// Sees the size of each request before it is served, on the thread that
// asks; false makes the request fail as if memory ran out (operator new
// throws std::bad_alloc, the nothrow forms return null). It must not
// allocate.
using AllocationHook = bool (*)(std::size_t size);

// Puts `hook` in place (nullptr for none) and returns the one before it.
AllocationHook setAllocationHook(AllocationHook hook);

#endif  // OVELIN_TESTS_SUPPORT_GLOBAL_ALLOCATOR_HPP
