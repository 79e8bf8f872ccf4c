// SPDX-License-Identifier: LGPL-2.1-or-later
// The tool's folder for what it keeps between runs: the emulated module's
// state file and the backups of the module's tuning file.
#ifndef TESSALY_STATE_DIR_HPP
#define TESSALY_STATE_DIR_HPP

#include <string>

namespace tessaly {

// $XDG_STATE_HOME/tessaly, or ~/.local/state/tessaly. Throws Failure when
// neither variable gives an absolute path; `remedy` says what to do then.
std::string stateDir(const std::string& remedy);

// Creates `dir` and the folders above it that are missing, each 0700. Throws
// Failure naming the folder and `purpose` ("for ...").
void makeDirectories(const std::string& dir, const std::string& purpose);

}  // namespace tessaly

#endif  // TESSALY_STATE_DIR_HPP
