// SPDX-License-Identifier: LGPL-2.1-or-later
// The help texts' placeholders: the shared option lists and the module
// protocol's figures (address, sizes, pauses, as module/transfer_timing.hpp
// counts them), so that no help text holds a copy of what
// src/module/protocol.hpp defines.
#ifndef TESSALY_HELP_TEXT_HPP
#define TESSALY_HELP_TEXT_HPP

#include <string>

namespace tessaly {

// `text` with every placeholder replaced: %MODULE% and %SIMULATE% (the option
// lists), %ADDRESS% ("0x0c"), %BLOCK_BYTES%, %BLOCK_PAUSE%, %FRAME_BYTES%,
// %FRAME_PAUSE%, %FLAG_PAUSE%, %POLL_PAUSE% and %VERDICT_WAIT% ("64", "3 ms",
// "16", "10 ms", "1 s", "5 s", "10 s").
std::string expandHelp(std::string text);

}  // namespace tessaly

#endif  // TESSALY_HELP_TEXT_HPP
