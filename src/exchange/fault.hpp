// SPDX-License-Identifier: LGPL-2.1-or-later
// A step of an exchange with the module that failed on this machine, before
// or beside the transfers: a folder, a backup or the module's lock. Its
// message says what and why; each front end adds what to do.
#ifndef TESSALY_EXCHANGE_FAULT_HPP
#define TESSALY_EXCHANGE_FAULT_HPP

#include <stdexcept>
#include <string>

namespace tessaly::exchange {

class Fault : public std::runtime_error {
public:
    enum class Kind {
        StateDir,  // the folder for what is kept between runs
        Backup,    // the backup could not be made
        Lock,      // the lock file cannot be made or locked
        Busy,      // another process holds the module's lock
    };

    Fault(Kind kind, const std::string& message, int error = 0, std::string holder = {})
        : std::runtime_error(message), kind_(kind), error_(error), holder_(std::move(holder)) {}

    Kind kind() const { return kind_; }
    // The errno of the failed call, or 0.
    int error() const { return error_; }
    // For Busy: "process 1234 (tessaly)", or "another process".
    const std::string& holder() const { return holder_; }

private:
    Kind kind_;
    int error_;
    std::string holder_;
};

// strerror as a std::string.
std::string errnoText(int error);

}  // namespace tessaly::exchange

#endif  // TESSALY_EXCHANGE_FAULT_HPP
