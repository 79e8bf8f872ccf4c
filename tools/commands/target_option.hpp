// SPDX-License-Identifier: LGPL-2.1-or-later
// The --target option of the commands that check a file: the target to
// check for instead of the file's own.
#ifndef TESSALY_TARGET_OPTION_HPP
#define TESSALY_TARGET_OPTION_HPP

#include <string>

#include "cli/command_line.hpp"

namespace tessaly {

// The target that --target names ("vc4" names "bcm2835"), or "" when the
// option is absent: the file's own. Throws UsageError naming `command` for a
// name that is no target.
std::string targetOption(const std::string& command, const ParsedArgs& args);

}  // namespace tessaly

#endif  // TESSALY_TARGET_OPTION_HPP
