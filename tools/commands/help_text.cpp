// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commands/help_text.hpp"

#include <utility>

#include "module/bus_access.hpp"
#include "module/module_options.hpp"
#include "module/transfer_timing.hpp"

namespace tessaly {

std::string expandHelp(std::string text) {
    const std::pair<const char*, std::string> values[] = {
        {"%MODULE%", kModuleOptionsHelp},
        {"%SIMULATE%", kSimulateOptionsHelp},
        {"%ADDRESS%", moduleAddress()},
        {"%BLOCK_BYTES%", std::to_string(kBlockBytes)},
        {"%BLOCK_PAUSE%", pauseText(kBlockPause)},
        {"%FRAME_BYTES%", std::to_string(kFrameBytes)},
        {"%FRAME_PAUSE%", pauseText(kFramePause)},
        {"%FLAG_PAUSE%", pauseText(kFlagPause)},
        {"%POLL_PAUSE%", pauseText(kPollPause)},
        {"%VERDICT_WAIT%", pauseText(kVerdictWait)},
    };
    for (const auto& [placeholder, value] : values) {
        const std::string name(placeholder);
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
            text.replace(at, name.size(), value);
        }
    }
    return text;
}

}  // namespace tessaly
