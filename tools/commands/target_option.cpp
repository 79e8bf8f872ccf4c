// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commands/target_option.hpp"

#include <optional>

#include "cli/report.hpp"
#include "src/check/targets.hpp"

namespace tessaly {

// Turns the value of --target into the one name that targetOfPipeline() has for it, so that
// callers need not know the aliases, and blames a wrong value on the command that asked.
std::string targetOption(const std::string& command, const ParsedArgs& args) {
    if (!args.has("target")) {
        return "";
    }
    const std::optional<std::string> named = targetOfPipeline(args.value("target"));
    if (!named) {
        throw UsageError(command, "unknown target '" + args.value("target") +
                                      "' for --target: bcm2835 or pisp (vc4 names bcm2835)");
    }
    return *named;
}

}  // namespace tessaly
