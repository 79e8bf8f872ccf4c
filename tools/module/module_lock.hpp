// SPDX-License-Identifier: LGPL-2.1-or-later
// One writer per module: every module command holds an exclusive advisory
// lock for its module from the start to the end of its run, so that two
// processes never exchange with one module at the same time.
#ifndef TESSALY_MODULE_LOCK_HPP
#define TESSALY_MODULE_LOCK_HPP

#include <memory>
#include <string>

namespace tessaly {

class ModuleLock {
public:
    // The lock for a real bus: a file named after the bus under /run/lock,
    // or under $XDG_RUNTIME_DIR or /tmp when /run/lock is not writable.
    static std::unique_ptr<ModuleLock> forBus(int bus);
    // The lock for the emulated module on `bus`: a file beside its state
    // file, named after the state file's path with "%d" put in for the bus
    // number, as the emulator names the state file.
    static std::unique_ptr<ModuleLock> forStateFile(const std::string& statePath, int bus,
                                                    const std::string& module);

    ~ModuleLock();
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;

private:
    explicit ModuleLock(int fd) : fd_(fd) {}
    // Waits a few seconds for a lock held by another process, saying so
    // once, then throws Failure naming that process; keeps this process's
    // id in the file once locked.
    static std::unique_ptr<ModuleLock> acquire(int fd, const std::string& path, const std::string& module);

    int fd_;
};

}  // namespace tessaly

#endif  // TESSALY_MODULE_LOCK_HPP
