// SPDX-License-Identifier: LGPL-2.1-or-later
// The folder for what is kept between runs: the emulated module's state
// file and the backups of the module's tuning file.
#ifndef TESSALY_EXCHANGE_STATE_DIR_HPP
#define TESSALY_EXCHANGE_STATE_DIR_HPP

#include <string>

namespace tessaly::exchange {

// $XDG_STATE_HOME/tessaly, or ~/.local/state/tessaly. Throws Fault
// (StateDir) when neither variable gives an absolute path; `remedy` says
// what to do then.
std::string stateDir(const std::string& remedy);

// Creates `dir` and the folders above it that are missing, each 0700. Throws
// Fault (StateDir) naming the folder and `purpose` ("for ...").
void makeDirectories(const std::string& dir, const std::string& purpose);

}  // namespace tessaly::exchange

#endif  // TESSALY_EXCHANGE_STATE_DIR_HPP
