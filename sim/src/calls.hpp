// SPDX-License-Identifier: LGPL-2.1-or-later
// What the interposers ask of the emulator. Kept free of every header that
// declares the interposed functions (see interpose.cpp).
#ifndef OVELIN_SIM_CALLS_HPP
#define OVELIN_SIM_CALLS_HPP

#include <sys/types.h>

#include <cstdint>

namespace ovelin_sim::core {

bool active();

// Each returns true when the emulator took the call, with its result.
bool open(const char* path, int flags, int* result);
bool ioctl(int fd, unsigned long request, void* arg, int* result);
bool write(int fd, const void* data, size_t length, ssize_t* result);
bool close(int fd, int* result);

// Runs a call that makes a copy of descriptor `from` (dup, dup2, dup3,
// F_DUPFD) under the emulator's lock and returns its result: a copy of an
// emulated descriptor is emulated too, and an emulated descriptor that dup2
// or dup3 reused for the copy is gone.
using DuplicateCall = int (*)(const void* arguments);
int duplicate(int from, DuplicateCall call, const void* arguments);

enum class PauseAction { PassThrough, Skip, Sleep };
// Records a pause of the process, when the emulator is active.
PauseAction pause(uint64_t micros);

}  // namespace ovelin_sim::core

#endif  // OVELIN_SIM_CALLS_HPP
