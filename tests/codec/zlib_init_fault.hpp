// SPDX-License-Identifier: LGPL-2.1-or-later
// Makes zlib's stream initialisation fail in the test program. The program
// defines deflateInit_ and inflateInit_ itself; the library's calls reach
// these definitions first, and they pass to zlib unless a failure is armed.
#ifndef OVELIN_TESTS_CODEC_ZLIB_INIT_FAULT_HPP
#define OVELIN_TESTS_CODEC_ZLIB_INIT_FAULT_HPP

// While it lives, every deflateInit and inflateInit returns `status` (such
// as Z_MEM_ERROR or Z_VERSION_ERROR) without initialising the stream.
class ZlibInitFailure {
public:
    explicit ZlibInitFailure(int status);
    ~ZlibInitFailure();
    ZlibInitFailure(const ZlibInitFailure&) = delete;
    ZlibInitFailure& operator=(const ZlibInitFailure&) = delete;
};

#endif  // OVELIN_TESTS_CODEC_ZLIB_INIT_FAULT_HPP
