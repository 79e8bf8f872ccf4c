// SPDX-License-Identifier: LGPL-2.1-or-later
// The functions that the emulator interposes, as libc defines them, found
// with dlsym(RTLD_NEXT) on first use. The emulator's own I/O goes through
// these, never through the interposed names, so it cannot recurse.
#ifndef OVELIN_SIM_REAL_LIBC_HPP
#define OVELIN_SIM_REAL_LIBC_HPP

#include <sys/types.h>

namespace ovelin_sim::real {

// The native timespec of the plain symbols (nanosleep, clock_nanosleep),
// whatever _TIME_BITS the emulator itself is compiled with.
struct NativeTimespec {
    __time_t tv_sec;
    __syscall_slong_t tv_nsec;
};

#if defined(__GLIBC__) && defined(__TIMESIZE) && __TIMESIZE == 32
#define OVELIN_SIM_TIME64_SYMBOLS 1
// The 64-bit timespec of the __*_time64 symbols of 32-bit glibc.
struct Timespec64 {
    __int64_t tv_sec;
#if __BYTE_ORDER == __BIG_ENDIAN
    __int32_t padding;
    __int32_t tv_nsec;
#else
    __int32_t tv_nsec;
    __int32_t padding;
#endif
};
#endif

using OpenFn = int (*)(const char*, int, ...);
using OpenFortifiedFn = int (*)(const char*, int);
using OpenatFn = int (*)(int, const char*, int, ...);
using OpenatFortifiedFn = int (*)(int, const char*, int);
using IoctlFn = int (*)(int, unsigned long, ...);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using CloseFn = int (*)(int);
using FcntlFn = int (*)(int, int, ...);
using DupFn = int (*)(int);
using Dup2Fn = int (*)(int, int);
using Dup3Fn = int (*)(int, int, int);
using UsleepFn = int (*)(unsigned int);
using SleepFn = unsigned int (*)(unsigned int);
using NanosleepFn = int (*)(const NativeTimespec*, NativeTimespec*);
using ClockNanosleepFn = int (*)(clockid_t, int, const NativeTimespec*, NativeTimespec*);

constexpr int kTimerAbstime = 1;  // TIMER_ABSTIME

// The time of a clock now; false for a clock that cannot be read.
bool now(clockid_t clock, __int64_t* seconds, long* nanos);

OpenFn open();
OpenFn open64();
OpenFortifiedFn open_2();
OpenFortifiedFn open64_2();
OpenatFn openat();
OpenatFn openat64();
OpenatFortifiedFn openat_2();
OpenatFortifiedFn openat64_2();
IoctlFn ioctl();
WriteFn write();
CloseFn close();
FcntlFn fcntl();
FcntlFn fcntl64();
DupFn dup();
Dup2Fn dup2();
Dup3Fn dup3();
UsleepFn usleep();
SleepFn sleep();
NanosleepFn nanosleep();
ClockNanosleepFn clock_nanosleep();

#ifdef OVELIN_SIM_TIME64_SYMBOLS
using Nanosleep64Fn = int (*)(const Timespec64*, Timespec64*);
using ClockNanosleep64Fn = int (*)(clockid_t, int, const Timespec64*, Timespec64*);
IoctlFn ioctl_time64();
FcntlFn fcntl_time64();
Nanosleep64Fn nanosleep64();
ClockNanosleep64Fn clock_nanosleep64();
#endif

}  // namespace ovelin_sim::real

#endif  // OVELIN_SIM_REAL_LIBC_HPP
