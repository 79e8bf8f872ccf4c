// SPDX-License-Identifier: LGPL-2.1-or-later
// Counts what operator new hands out while a tally is open, and tells which
// part of the program asked: the library, the module emulator, or other code
// (the benchmark itself). The standard library's own frames are looked
// through, so that a string grown by the library counts as the library's.
#ifndef OVELIN_BENCH_ALLOC_COUNTER_HPP
#define OVELIN_BENCH_ALLOC_COUNTER_HPP

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

struct Allocations {
    std::size_t count = 0;
    std::size_t bytes = 0;
    std::vector<std::size_t> sizes;  // the first few, in order
};

struct AllocationTally {
    Allocations library;
    Allocations emulator;
    Allocations other;
};

// Opens a tally; the library and the emulator are the loaded shared objects
// whose file names contain `libraryName` and `emulatorName`. Tallies do not
// nest.
void startAllocationTally(const char* libraryName, const char* emulatorName);
AllocationTally stopAllocationTally();

// "1 x 20,032 B" style summaries of what a tally saw.
std::string describeAllocations(const Allocations& allocations);

}  // namespace bench

#endif  // OVELIN_BENCH_ALLOC_COUNTER_HPP
