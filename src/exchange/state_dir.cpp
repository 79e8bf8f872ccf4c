// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/exchange/state_dir.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "src/exchange/fault.hpp"

namespace tessaly::exchange {

// Picks the state folder from the environment and creates folder paths level by level. stateDir
// only builds the path and creates nothing; a relative XDG_STATE_HOME is passed over for HOME.
std::string stateDir(const std::string& remedy) {
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    if (stateHome != nullptr && stateHome[0] == '/') {
        return std::string(stateHome) + "/tessaly";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        throw Fault(Fault::Kind::StateDir, "neither XDG_STATE_HOME nor HOME is set; " + remedy);
    }
    return std::string(home) + "/.local/state/tessaly";
}

void makeDirectories(const std::string& dir, const std::string& purpose) {
    // Starts at 1 to skip the root's slash: "/a/b" gives "/a", then "/a/b". At the last part
    // `slash` is npos, so substr takes the whole path and the loop ends after it.
    for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            const int error = errno;
            std::string message = "cannot create '" + part + "' ";
            message += purpose;
            throw Fault(Fault::Kind::StateDir, message + ": " + errnoText(error), error);
        }
        if (slash == std::string::npos) {
            return;
        }
    }
}

}  // namespace tessaly::exchange
