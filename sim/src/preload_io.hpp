// SPDX-License-Identifier: LGPL-2.1-or-later
// What preload mode reads from and writes to the process's surroundings: the
// OVELIN_SIM_* variables, the state file, the transcript file and warnings on
// standard error.
#ifndef OVELIN_SIM_PRELOAD_IO_HPP
#define OVELIN_SIM_PRELOAD_IO_HPP

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "emulator.hpp"

namespace ovelin_sim {

namespace core {

// The configuration that the OVELIN_SIM_* variables describe; nullopt when
// none of the bus variables is set (the preload is then inactive).
std::optional<Config> configFromEnvironment();

// The stored blob kept in a state file; nullopt with *error and *reason (a
// line naming the path and the cause) set when the file cannot be read. A
// symbolic link at the path is refused, for reading and writing alike.
// Writing goes through a new temporary file in the same folder, which is
// synced and renamed over the state file, and then the folder is synced;
// false with *reason set when any step fails, a sync among them.
// `syncFails` is asked before each of the two syncs and makes it fail with
// EIO when it says so (OVELIN_SIM_FAIL=fsync=K), so that a test sees that
// the store rests on both.
std::optional<Bytes> readStateFile(const std::string& path, int* error, std::string* reason);
bool writeStateFile(const std::string& path, const Bytes& blob, std::string* reason,
                    const std::function<bool()>& syncFails);

// Appends one line to a file, in one write.
void appendLine(const std::string& path, const std::string& line);

// One line on standard error, prefixed with the emulator's name.
void warn(const std::string& message);

}  // namespace core
}  // namespace ovelin_sim

#endif  // OVELIN_SIM_PRELOAD_IO_HPP
