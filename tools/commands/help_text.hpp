// SPDX-License-Identifier: LGPL-2.1-or-later
// The help texts as the tool prints them: the overview, and each command's
// help with its option lines from the table that parses its options. Their
// placeholders give the module protocol's figures (address, sizes, pauses,
// as module/transfer_timing.hpp counts them), so that no help text holds a
// copy of what src/module/protocol.hpp defines.
#ifndef TESSALY_HELP_TEXT_HPP
#define TESSALY_HELP_TEXT_HPP

#include <string>

namespace tessaly {

struct Command;

// What "tessaly --help" prints: the usage, the commands with their
// summaries, the options and the exit statuses.
std::string overviewHelp();

// What "tessaly COMMAND --help" prints.
std::string commandHelp(const Command& command);

}  // namespace tessaly

#endif  // TESSALY_HELP_TEXT_HPP
