// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Denoise::read (denoise.cpp): the block of "rpi.denoise", which never
// refuses. With a member "normal" every member is a configuration, else the
// block is the one; DenoiseConfig::read turns a stage on by the presence of
// its member, whatever its value.
#include <initializer_list>
#include <string>
#include <vector>

#include "src/check/algorithm_registry.hpp"

namespace tessaly {

namespace {

// A stage written as false, null, {} or any value but an object or true is
// on all the same, with libcamera's defaults.
void stagesOf(const Scope& configuration) {
    for (const char* stage : {"sdn", "cdn", "tdn"}) {
        const Node& member = configuration.holder[stage];
        if (member.exists() && !member.isObject() && !(member.isScalar() && member.text == "true")) {
            configuration.fault(Reaction::Loads, stage, member, shownValue(member) + " is present",
                                "libcamera turns the stage on by its presence, with its default values; remove the "
                                "member to turn the stage off");
        }
    }
}

void denoiseConfigurations(const Scope& scope) {
    if (!scope.holder.has("normal")) {
        stagesOf(scope);
        return;
    }
    const std::vector<Node>& configurations = entriesOf(scope.holder);
    for (std::size_t i = 0; i < configurations.size(); ++i) {
        stagesOf(Scope{configurations[i], entryPath(scope.path, scope.holder, i), scope.out});
    }
}

const Table kDenoise = {named(denoiseConfigurations)};

}  // namespace

TESSALY_REGISTER_RULES(denoise, "rpi.denoise", kDenoise);

}  // namespace tessaly
