// Records the sizes that operator new is asked for while a log is open, so
// that a test can see how a call grows its buffers. The test program replaces
// the global allocation functions; the library's allocations go through them
// too. One log at a time, on one thread.
#ifndef OVELIN_TESTS_ALLOCATION_LOG_HPP
#define OVELIN_TESTS_ALLOCATION_LOG_HPP

#include <cstddef>
#include <vector>

class AllocationLog {
public:
    AllocationLog();
    ~AllocationLog();
    AllocationLog(const AllocationLog&) = delete;
    AllocationLog& operator=(const AllocationLog&) = delete;

    // Ends the recording and returns the requested sizes in order.
    std::vector<std::size_t> stop();
};

#endif  // OVELIN_TESTS_ALLOCATION_LOG_HPP
