// SPDX-License-Identifier: LGPL-2.1-or-later
// Property checks inside fuzz targets: a broken property aborts, so that
// libFuzzer keeps the input that broke it.
#ifndef OVELIN_FUZZ_CHECK_HPP
#define OVELIN_FUZZ_CHECK_HPP

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                   \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (false)

#endif  // OVELIN_FUZZ_CHECK_HPP
