// SPDX-License-Identifier: LGPL-2.1-or-later
// Lazy lookup of libc's own definitions of the interposed functions.
#include "real_libc.hpp"

#include <dlfcn.h>
#include <ctime>

#include <atomic>

namespace ovelin_sim::real {

namespace {

// Resolves `name` in the objects loaded after the emulator (libc, or an
// interposer such as a sanitizer runtime that comes after it) once, and
// caches the address. Lookups may race; they all find the same address.
template <typename Fn>
Fn lookup(std::atomic<void*>& slot, const char* name, Fn fallback) {
    // Acquire pairs with the release store below. Null means that the name has not been resolved
    // yet, so a failed search cannot be cached as null and is tried again on the next call.
    void* address = slot.load(std::memory_order_acquire);
    if (address == nullptr) {
        // RTLD_NEXT starts the search behind the object that holds this code. A plain lookup could
        // find the emulator's own interposing function, and the emulator would then call itself.
        address = dlsym(RTLD_NEXT, name);
        if (address == nullptr) {
            // The fallback is cached like a found address, so a symbol that the C library lacks is
            // searched for once. With a null fallback the accessor returns null.
            address = reinterpret_cast<void*>(fallback);
        }
        slot.store(address, std::memory_order_release);
    }
    return reinterpret_cast<Fn>(address);
}

// Each accessor owns one static slot. The fallback is an argument, so it is evaluated on every
// call, even when the slot is already filled.
#define OVELIN_SIM_REAL(accessor, Type, symbol, fallback) \
    Type accessor() {                                     \
        static std::atomic<void*> slot{nullptr};          \
        return lookup<Type>(slot, symbol, fallback);      \
    }

// Stand-ins for symbols that a C library may lack, built on the plain ones.
int openFortified(const char* path, int flags) { return open()(path, flags); }
// The first pair of parentheses fetches the function pointer and the second calls it. No mode is
// passed, because the fortified signature has no place for one.
int open64Fortified(const char* path, int flags) { return open64()(path, flags); }
int openatFortified(int dirfd, const char* path, int flags) { return openat()(dirfd, path, flags); }
int openat64Fortified(int dirfd, const char* path, int flags) { return openat64()(dirfd, path, flags); }

}  // namespace

// The outputs are written only on success. The leading :: picks the global function, since names
// in this namespace may be accessors that return pointers.
bool now(clockid_t clock, __int64_t* seconds, long* nanos) {
    struct timespec time {};
    if (::clock_gettime(clock, &time) != 0) {
        return false;
    }
    *seconds = time.tv_sec;
    *nanos = time.tv_nsec;
    return true;
}

// Fallbacks can chain: without "open64", open64() yields whatever open() resolved to.
OVELIN_SIM_REAL(open, OpenFn, "open", static_cast<OpenFn>(nullptr))
OVELIN_SIM_REAL(open64, OpenFn, "open64", open())
OVELIN_SIM_REAL(open_2, OpenFortifiedFn, "__open_2", &openFortified)
OVELIN_SIM_REAL(open64_2, OpenFortifiedFn, "__open64_2", &open64Fortified)
OVELIN_SIM_REAL(openat, OpenatFn, "openat", static_cast<OpenatFn>(nullptr))
OVELIN_SIM_REAL(openat64, OpenatFn, "openat64", openat())
OVELIN_SIM_REAL(openat_2, OpenatFortifiedFn, "__openat_2", &openatFortified)
OVELIN_SIM_REAL(openat64_2, OpenatFortifiedFn, "__openat64_2", &openat64Fortified)
OVELIN_SIM_REAL(ioctl, IoctlFn, "ioctl", static_cast<IoctlFn>(nullptr))
OVELIN_SIM_REAL(write, WriteFn, "write", static_cast<WriteFn>(nullptr))
OVELIN_SIM_REAL(close, CloseFn, "close", static_cast<CloseFn>(nullptr))
OVELIN_SIM_REAL(fcntl, FcntlFn, "fcntl", static_cast<FcntlFn>(nullptr))
OVELIN_SIM_REAL(fcntl64, FcntlFn, "fcntl64", fcntl())
OVELIN_SIM_REAL(dup, DupFn, "dup", static_cast<DupFn>(nullptr))
OVELIN_SIM_REAL(dup2, Dup2Fn, "dup2", static_cast<Dup2Fn>(nullptr))
OVELIN_SIM_REAL(dup3, Dup3Fn, "dup3", static_cast<Dup3Fn>(nullptr))
OVELIN_SIM_REAL(usleep, UsleepFn, "usleep", static_cast<UsleepFn>(nullptr))
OVELIN_SIM_REAL(sleep, SleepFn, "sleep", static_cast<SleepFn>(nullptr))
OVELIN_SIM_REAL(nanosleep, NanosleepFn, "nanosleep", static_cast<NanosleepFn>(nullptr))
OVELIN_SIM_REAL(clock_nanosleep, ClockNanosleepFn, "clock_nanosleep",
                static_cast<ClockNanosleepFn>(nullptr))

#ifdef OVELIN_SIM_TIME64_SYMBOLS
OVELIN_SIM_REAL(ioctl_time64, IoctlFn, "__ioctl_time64", ioctl())
OVELIN_SIM_REAL(fcntl_time64, FcntlFn, "__fcntl_time64", fcntl64())
OVELIN_SIM_REAL(nanosleep64, Nanosleep64Fn, "__nanosleep64", static_cast<Nanosleep64Fn>(nullptr))
OVELIN_SIM_REAL(clock_nanosleep64, ClockNanosleep64Fn, "__clock_nanosleep_time64",
                static_cast<ClockNanosleep64Fn>(nullptr))
#endif

}  // namespace ovelin_sim::real
