// SPDX-License-Identifier: LGPL-2.1-or-later
#include "zlib_init_fault.hpp"

#include <dlfcn.h>
#include <zlib.h>

namespace {

int gStatus = Z_OK;

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

ZlibInitFailure::ZlibInitFailure(int status) { gStatus = status; }

ZlibInitFailure::~ZlibInitFailure() { gStatus = Z_OK; }

// zlib.h declares both with C linkage; deflateInit and inflateInit are
// macros that call them with the header's version.
int deflateInit_(z_streamp stream, int level, const char* version, int streamSize) {
    if (gStatus != Z_OK) {
        return gStatus;
    }
    static const auto real = next<int (*)(z_streamp, int, const char*, int)>("deflateInit_");
    return real(stream, level, version, streamSize);
}

int inflateInit_(z_streamp stream, const char* version, int streamSize) {
    if (gStatus != Z_OK) {
        return gStatus;
    }
    static const auto real = next<int (*)(z_streamp, const char*, int)>("inflateInit_");
    return real(stream, version, streamSize);
}
