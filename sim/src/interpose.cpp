// SPDX-License-Identifier: LGPL-2.1-or-later
// The libc entry points that the emulator interposes. Each asks the
// emulator first and otherwise passes the call, unchanged, to the definition
// that comes next in the lookup order (libc, or a sanitizer runtime).
//
// This file includes no header that declares these functions, so that the
// definitions carry exactly the symbol names and native types of the C
// library, whatever _FILE_OFFSET_BITS and _TIME_BITS the build uses.
#include <linux/fcntl.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>

#include "calls.hpp"
#include "real_libc.hpp"

// C linkage keeps the symbol names unmangled, and default visibility exports them even from a
// build that hides its symbols. The dynamic linker needs both to bind a program's calls to these
// definitions.
#define OVELIN_SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using ovelin_sim::core::PauseAction;
using ovelin_sim::real::NativeTimespec;

// Fits a 32-bit long, whose largest value is 2147483647.
constexpr long kNanosPerSecond = 1000000000L;
constexpr uint64_t kMicrosPerSecond = 1000000;

// Callers pass a mode only with these flags, and va_arg on an argument that was not passed is
// undefined behaviour. O_TMPFILE also holds the O_DIRECTORY bit, so __O_TMPFILE is tested alone; a
// plain O_DIRECTORY must not count as wanting a mode.
bool needsMode(int flags) { return (flags & O_CREAT) != 0 || (flags & __O_TMPFILE) == __O_TMPFILE; }

// Without a mode argument the result is 0. After this call the caller may only use va_end on its
// list.
int modeArgument(int flags, va_list args) { return needsMode(flags) ? va_arg(args, int) : 0; }

// Microseconds of a relative pause, rounded up; false for an invalid time.
template <typename Timespec>
bool micros(const Timespec* time, uint64_t* out) {
    // For a bad time *out stays unset and the callers let libc answer. Otherwise 1 s and 1500 ns
    // gives 1000000 + (1500 + 999) / 1000 = 1000002.
    if (time == nullptr || time->tv_sec < 0 || time->tv_nsec < 0 || time->tv_nsec >= kNanosPerSecond) {
        return false;
    }
    *out = static_cast<uint64_t>(time->tv_sec) * kMicrosPerSecond + (static_cast<uint64_t>(time->tv_nsec) + 999) / 1000;
    return true;
}

// A pause until an absolute time lasts from now until then.
template <typename Timespec>
bool microsUntil(clockid_t clock, const Timespec* target, uint64_t* out) {
    // The clock is read into 64-bit seconds so that one body serves both timespec layouts.
    int64_t seconds = 0;
    long nanos = 0;
    // When the clock cannot be read there is no length to work out, and clockSleep passes the call
    // on.
    if (target == nullptr || !ovelin_sim::real::now(clock, &seconds, &nanos)) {
        return false;
    }
    int64_t leftSeconds = static_cast<int64_t>(target->tv_sec) - seconds;
    long leftNanos = static_cast<long>(target->tv_nsec) - nanos;
    // Borrows one second. With the target at 10 s 200 ns and now at 9 s 999999900 ns, 1 s and
    // -999999700 ns become 0 s and 300 ns, which rounds up to 1 microsecond. One borrow is enough
    // because clockSleep has already checked the range of tv_nsec. A target in the past ends with
    // negative seconds and gives 0.
    if (leftNanos < 0) {
        leftNanos += kNanosPerSecond;
        leftSeconds -= 1;
    }
    *out = leftSeconds < 0 ? 0
                           : static_cast<uint64_t>(leftSeconds) * kMicrosPerSecond +
                                 (static_cast<uint64_t>(leftNanos) + 999) / 1000;
    return true;
}

// Shared by the 32-bit and 64-bit time variants: the template reads only tv_sec and tv_nsec, and
// `real` is the matching next definition with the same timespec type.
template <typename Timespec, typename Real>
int sleepFor(const Timespec* request, Timespec* remaining, Real real) {
    uint64_t length = 0;
    // An inactive emulator or an invalid request goes to libc untouched, so core::pause is only
    // asked about a length that was worked out.
    if (!ovelin_sim::core::active() || !micros(request, &length)) {
        return real(request, remaining);
    }
    switch (ovelin_sim::core::pause(length)) {
        case PauseAction::Skip:
            // Reports a completed sleep; `remaining` is not written, as it has a meaning only
            // after an interrupted one.
            return 0;
        case PauseAction::Sleep:
        case PauseAction::PassThrough:
            // Both cases wait in the real call, so a signal can still interrupt it and libc fills
            // in `remaining`.
            break;
    }
    return real(request, remaining);
}

// Unlike nanosleep, clock_nanosleep returns the error number itself instead of setting errno, so
// the result of `real` must be returned as it is.
template <typename Timespec, typename Real>
int clockSleep(clockid_t clock, int flags, const Timespec* request, Timespec* remaining, Real real) {
    uint64_t length = 0;
    const bool absolute = (flags & ovelin_sim::real::kTimerAbstime) != 0;
    // The nanoseconds are checked here because microsUntil does not check them. The null test has
    // to come before the fields are read.
    if (!ovelin_sim::core::active() || request == nullptr || request->tv_nsec < 0 ||
        request->tv_nsec >= kNanosPerSecond || !(absolute ? microsUntil(clock, request, &length) : micros(request, &length))) {
        return real(clock, flags, request, remaining);
    }
    if (ovelin_sim::core::pause(length) == PauseAction::Skip) {
        return 0;
    }
    return real(clock, flags, request, remaining);
}

// `result` counts only when core::open returns true; otherwise the call goes on with its mode,
// which the emulator is never given.
template <typename Real>
int openWith(const char* path, int flags, int mode, Real real) {
    int result = 0;
    if (ovelin_sim::core::open(path, flags, &result)) {
        return result;
    }
    return real(path, flags, mode);
}

template <typename Real>
int openatWith(int dirfd, const char* path, int flags, int mode, Real real) {
    int result = 0;
    // An absolute path ignores dirfd, and AT_FDCWD makes openat behave like open, so in both cases
    // the path alone names the file. A path relative to another directory descriptor goes straight
    // to libc. The null test guards the read of path[0].
    if (path != nullptr && (path[0] == '/' || dirfd == AT_FDCWD) && ovelin_sim::core::open(path, flags, &result)) {
        return result;
    }
    return real(dirfd, path, flags, mode);
}

template <typename Real>
int ioctlWith(int fd, unsigned long request, void* arg, Real real) {
    int result = 0;
    if (ovelin_sim::core::ioctl(fd, request, arg, &result)) {
        return result;
    }
    return real(fd, request, arg);
}

// fcntl: F_DUPFD and F_DUPFD_CLOEXEC of an emulated descriptor give another
// emulated descriptor; everything else acts on the real descriptor beneath.
struct FcntlCall {
    // Kept per call, since fcntl, fcntl64 and the time64 variant share fcntlWith but must each
    // duplicate through their own next definition.
    ovelin_sim::real::FcntlFn real;
    int fd;
    int command;
    void* arg;
};

int fcntlWith(int fd, int command, void* arg, ovelin_sim::real::FcntlFn real) {
    if (command != F_DUPFD && command != F_DUPFD_CLOEXEC) {
        return real(fd, command, arg);
    }
    // The lambda captures nothing and gets its arguments through a pointer to this local, so the
    // pointer must not be used after core::duplicate has returned.
    const FcntlCall call{real, fd, command, arg};
    return ovelin_sim::core::duplicate(
        fd, [](const void* a) { auto c = static_cast<const FcntlCall*>(a); return c->real(c->fd, c->command, c->arg); },
        &call);
}

// Arguments of the dup family for the callback of core::duplicate. A field that the particular
// call lacks gets a filler that its callback does not read.
struct DupCall {
    int fd;
    int target;
    int flags;
};

}  // namespace

OVELIN_SIM_EXPORT int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = modeArgument(flags, args);
    va_end(args);
    return openWith(path, flags, mode, ovelin_sim::real::open());
}

OVELIN_SIM_EXPORT int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = modeArgument(flags, args);
    va_end(args);
    return openWith(path, flags, mode, ovelin_sim::real::open64());
}

// Programs built with _FORTIFY_SOURCE can reach these _2 names in place of open and openat, so
// interposing the plain names alone would miss their calls. They take no mode.
OVELIN_SIM_EXPORT int __open_2(const char* path, int flags) {
    int result = 0;
    if (ovelin_sim::core::open(path, flags, &result)) {
        return result;
    }
    // The first pair of parentheses fetches the next definition, the second calls it.
    return ovelin_sim::real::open_2()(path, flags);
}

OVELIN_SIM_EXPORT int __open64_2(const char* path, int flags) {
    int result = 0;
    if (ovelin_sim::core::open(path, flags, &result)) {
        return result;
    }
    return ovelin_sim::real::open64_2()(path, flags);
}

OVELIN_SIM_EXPORT int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = modeArgument(flags, args);
    va_end(args);
    return openatWith(dirfd, path, flags, mode, ovelin_sim::real::openat());
}

OVELIN_SIM_EXPORT int openat64(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = modeArgument(flags, args);
    va_end(args);
    return openatWith(dirfd, path, flags, mode, ovelin_sim::real::openat64());
}

OVELIN_SIM_EXPORT int __openat_2(int dirfd, const char* path, int flags) {
    // The lambda drops the mode, which openatWith passes to every `real` but this entry point does
    // not have.
    return openatWith(dirfd, path, flags, 0,
                      [](int d, const char* p, int f, int) { return ovelin_sim::real::openat_2()(d, p, f); });
}

OVELIN_SIM_EXPORT int __openat64_2(int dirfd, const char* path, int flags) {
    return openatWith(dirfd, path, flags, 0,
                      [](int d, const char* p, int f, int) { return ovelin_sim::real::openat64_2()(d, p, f); });
}

OVELIN_SIM_EXPORT int ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    // Taken as a pointer and forwarded as it came; its meaning depends on the request.
    void* arg = va_arg(args, void*);
    va_end(args);
    return ioctlWith(fd, request, arg, ovelin_sim::real::ioctl());
}

OVELIN_SIM_EXPORT ssize_t write(int fd, const void* data, size_t length) {
    ssize_t result = 0;
    if (ovelin_sim::core::write(fd, data, length, &result)) {
        return result;
    }
    return ovelin_sim::real::write()(fd, data, length);
}

OVELIN_SIM_EXPORT int close(int fd) {
    int result = 0;
    if (ovelin_sim::core::close(fd, &result)) {
        return result;
    }
    return ovelin_sim::real::close()(fd);
}

OVELIN_SIM_EXPORT int fcntl(int fd, int command, ...) {
    va_list args;
    va_start(args, command);
    void* arg = va_arg(args, void*);
    va_end(args);
    return fcntlWith(fd, command, arg, ovelin_sim::real::fcntl());
}

OVELIN_SIM_EXPORT int fcntl64(int fd, int command, ...) {
    va_list args;
    va_start(args, command);
    void* arg = va_arg(args, void*);
    va_end(args);
    return fcntlWith(fd, command, arg, ovelin_sim::real::fcntl64());
}

OVELIN_SIM_EXPORT int dup(int fd) {
    const DupCall call{fd, -1, 0};
    // The callback makes the real duplicate, so the number of the new descriptor comes from the
    // kernel.
    return ovelin_sim::core::duplicate(
        fd, [](const void* a) { return ovelin_sim::real::dup()(static_cast<const DupCall*>(a)->fd); }, &call);
}

OVELIN_SIM_EXPORT int dup2(int fd, int target) {
    const DupCall call{fd, target, 0};
    return ovelin_sim::core::duplicate(
        fd,
        [](const void* a) {
            auto c = static_cast<const DupCall*>(a);
            return ovelin_sim::real::dup2()(c->fd, c->target);
        },
        &call);
}

OVELIN_SIM_EXPORT int dup3(int fd, int target, int flags) {
    const DupCall call{fd, target, flags};
    return ovelin_sim::core::duplicate(
        fd,
        [](const void* a) {
            auto c = static_cast<const DupCall*>(a);
            return ovelin_sim::real::dup3()(c->fd, c->target, c->flags);
        },
        &call);
}

OVELIN_SIM_EXPORT int usleep(unsigned int micros) {
    // Any answer but Skip goes on to libc with the length unchanged.
    if (ovelin_sim::core::pause(micros) == PauseAction::Skip) {
        return 0;
    }
    return ovelin_sim::real::usleep()(micros);
}

OVELIN_SIM_EXPORT unsigned int sleep(unsigned int seconds) {
    // Widened before the multiplication: 5000 seconds are 5000000000 microseconds, too many for 32
    // bits.
    if (ovelin_sim::core::pause(uint64_t{seconds} * kMicrosPerSecond) == PauseAction::Skip) {
        // sleep returns the seconds left unslept, so 0 means that the whole time has passed.
        return 0;
    }
    return ovelin_sim::real::sleep()(seconds);
}

OVELIN_SIM_EXPORT int nanosleep(const NativeTimespec* request, NativeTimespec* remaining) {
    return sleepFor(request, remaining, ovelin_sim::real::nanosleep());
}

OVELIN_SIM_EXPORT int clock_nanosleep(clockid_t clock, int flags, const NativeTimespec* request,
                                      NativeTimespec* remaining) {
    return clockSleep(clock, flags, request, remaining, ovelin_sim::real::clock_nanosleep());
}

#ifdef OVELIN_SIM_TIME64_SYMBOLS
using ovelin_sim::real::Timespec64;

// On 32-bit glibc targets, programs built with a 64-bit time_t call these names instead of the
// plain ones, so they need the same handling.
OVELIN_SIM_EXPORT int __ioctl_time64(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    return ioctlWith(fd, request, arg, ovelin_sim::real::ioctl_time64());
}

OVELIN_SIM_EXPORT int __fcntl_time64(int fd, int command, ...) {
    va_list args;
    va_start(args, command);
    void* arg = va_arg(args, void*);
    va_end(args);
    return fcntlWith(fd, command, arg, ovelin_sim::real::fcntl_time64());
}

OVELIN_SIM_EXPORT int __nanosleep64(const Timespec64* request, Timespec64* remaining) {
    return sleepFor(request, remaining, ovelin_sim::real::nanosleep64());
}

OVELIN_SIM_EXPORT int __clock_nanosleep_time64(clockid_t clock, int flags, const Timespec64* request,
                                               Timespec64* remaining) {
    return clockSleep(clock, flags, request, remaining, ovelin_sim::real::clock_nanosleep64());
}
#endif
