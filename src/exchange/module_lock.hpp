// SPDX-License-Identifier: LGPL-2.1-or-later
// One writer per module: every exchange with a module holds an exclusive
// advisory lock for it, so that two processes (the tool, a Python program)
// never exchange with one module at the same time.
#ifndef TESSALY_EXCHANGE_MODULE_LOCK_HPP
#define TESSALY_EXCHANGE_MODULE_LOCK_HPP

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tessaly::exchange {

// The emulator's state file when this process runs on the module emulator
// with one: OVELIN_SIM_STATE, with one of its bus settings set.
std::optional<std::string> emulatedStatePath();

// The module on `bus` as messages name it: "/dev/i2c-1", with " (emulated)"
// after it on the emulator.
std::string moduleName(int bus);

class ModuleLock {
public:
    // Told once, with the holder, when the lock is held by another process
    // and the caller waits for it.
    using Waiting = std::function<void(const std::string& notice)>;

    // The lock for a real bus: a file named after the bus under /run/lock
    // (TESSALY_LOCK_DIR, when set to an absolute path, stands in for it),
    // or under $XDG_RUNTIME_DIR, $TMPDIR or /tmp when that is not writable.
    static std::unique_ptr<ModuleLock> forBus(int bus, const Waiting& waiting = {});
    // The lock for the emulated module on `bus`: a file beside its state
    // file, named after the state file's path with "%d" put in for the bus
    // number, as the emulator names the state file.
    static std::unique_ptr<ModuleLock> forStateFile(const std::string& statePath, int bus,
                                                    const std::string& module, const Waiting& waiting = {});
    // The lock of the module that this process reaches on `bus`: the
    // emulated one's when the emulator stands in for the buses with a state
    // file (emulatedStatePath()), as `tessaly --simulate` runs, else the
    // real bus's.
    static std::unique_ptr<ModuleLock> forModule(int bus, const Waiting& waiting = {});

    ~ModuleLock();
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;

private:
    explicit ModuleLock(int fd) : fd_(fd) {}
    // Waits a few seconds for a lock held by another process, saying so
    // once, then throws Fault (Busy) naming that process; keeps this
    // process's id in the file once locked. Other failures are Fault (Lock).
    static std::unique_ptr<ModuleLock> acquire(int fd, const std::string& path, const std::string& module,
                                               const Waiting& waiting);

    int fd_;
};

}  // namespace tessaly::exchange

#endif  // TESSALY_EXCHANGE_MODULE_LOCK_HPP
