// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commands/help_text.hpp"

#include <utility>

#include "module/bus_access.hpp"
#include "module/module_options.hpp"
#include "src/module/protocol.hpp"

namespace tessaly {

namespace {

namespace protocol = Ovelin::protocol;

// A pause of whole milliseconds or whole seconds, as "3 ms" or "5 s".
std::string pauseText(unsigned long microseconds) {
    return microseconds % 1000000 == 0 ? std::to_string(microseconds / 1000000) + " s"
                                       : std::to_string(microseconds / 1000) + " ms";
}

}  // namespace

std::string expandHelp(std::string text) {
    const std::pair<const char*, std::string> values[] = {
        {"%MODULE%", kModuleOptionsHelp},
        {"%SIMULATE%", kSimulateOptionsHelp},
        {"%ADDRESS%", moduleAddress()},
        {"%BLOCK_BYTES%", std::to_string(protocol::kBlockSize)},
        {"%BLOCK_PAUSE%", pauseText(protocol::kPauseAfterBlockUs)},
        {"%FRAME_BYTES%", std::to_string(protocol::kFramePayload)},
        {"%FRAME_PAUSE%", pauseText(protocol::kPauseAfterFrameUs)},
        {"%FLAG_PAUSE%", pauseText(protocol::kPauseAfterFlagUs)},
        {"%POLL_PAUSE%", pauseText(protocol::kPauseBeforePollUs)},
        {"%VERDICT_WAIT%", pauseText(static_cast<unsigned long>(protocol::kStatusPolls) * protocol::kPauseBeforePollUs)},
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
