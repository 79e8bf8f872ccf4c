// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Agc::read (agc.cpp): the block of "rpi.agc", whose channels (or the
// block itself) AgcConfig::read of agc_channel.cpp reads, with its metering,
// exposure and constraint modes and its channel constraints.
#include <algorithm>
#include <string>
#include <vector>

#include "src/check/algorithm_registry.hpp"
#include "src/check/member_checks.hpp"

namespace tessaly {

namespace {

bool isBound(const Node& node) {
    if (!node.isScalar()) {
        return false;
    }
    std::string upper(node.text);
    for (char& c : upper) {
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    return upper == "UPPER" || upper == "LOWER";
}

// "bound" of an AGC constraint or channel constraint: UPPER or LOWER in any case.
void upperOrLower(const Scope& scope, const char* says) {
    const Node& bound = scope.holder["bound"];
    if (!isBound(bound)) {
        scope.fault(Reaction::Refuse, "bound", bound, bound.exists() ? shownValue(bound) + " is not UPPER or LOWER" : "it is missing",
                    "write \"UPPER\" or \"LOWER\"", says);
    }
}

void constraintBound(const Scope& scope) {
    upperOrLower(scope, "AGC constraint type should be UPPER or LOWER");
}

void channelBound(const Scope& scope) {
    upperOrLower(scope, "AGC channel constraint type should be UPPER or LOWER");
}

void exposureProfile(const Scope& scope) {
    const Reading shutter = readAs(Reader::RealNumberList, scope.holder["shutter"]);
    const Reading gain = readAs(Reader::RealNumberList, scope.holder["gain"]);
    if (!shutter.ok || !gain.ok) {
        return;  // the rows of the two lists say why
    }
    if (shutter.count < 2 || gain.count < 2) {
        scope.fault(Reaction::Refuse, shutter.count < 2 ? "shutter" : "gain",
                    scope.holder[shutter.count < 2 ? "shutter" : "gain"],
                    std::to_string(std::min(shutter.count, gain.count)) + " entries, where an exposure profile needs 2 or more",
                    "give at least two shutter times and two gains",
                    "AgcExposureMode: must have at least two entries in exposure profile");
    } else if (shutter.count != gain.count) {
        scope.fault(Reaction::Refuse, "gain", scope.holder["gain"],
                    std::to_string(gain.count) + " gains for " + std::to_string(shutter.count) + " shutter times",
                    "give as many gains as shutter times",
                    "AgcExposureMode: expect same number of exposure and gain entries in exposure profile");
    }
}

void agcModeLists(const Scope& scope) {
    modeList(scope, "metering_modes", true,
             "libcamera loads it with no metering weights, and the AGC fails at the first frame; give a metering mode");
    modeList(scope, "exposure_modes", true,
             "libcamera loads it with no exposure profile, and the first exposure is computed from nothing; give an "
             "exposure mode");
    modeList(scope, "constraint_modes", false, "");
}

void agcChannelsPresent(const Scope& scope) {
    const Node& channels = scope.holder["channels"];
    if (channels.exists() && entriesOf(channels).empty()) {
        scope.fault(Reaction::Refuse, "channels", channels, shownValue(channels) + " holds no channel",
                    "give a list of channel objects, or leave \"channels\" out", "No AGC channels provided");
    }
}

const Table kMeteringMode = {
    value("weights", Reader::NumberList, Style::Required, "", Limit::MeteringWeights,
          "AgcMeteringMode: Incorrect number of weights"),
};

const Table kExposureMode = {
    value("shutter", Reader::RealNumberList, Style::Required, "give a list of shutter times in microseconds"),
    value("gain", Reader::RealNumberList, Style::Required, "give a list of gains"),
    named(exposureProfile),
};

const Table kConstraint = {
    named(constraintBound),
    value("q_lo", Reader::Number, Style::Required, "give a number from 0 to 1"),
    value("q_hi", Reader::Number, Style::Required, "give a number from 0 to 1"),
    value("y_target", Reader::Curve, Style::Required, "give a curve such as [ 0, 0.5, 1000, 0.5 ]"),
};

const Table kChannelConstraint = {
    value("channel", Reader::Uint32, Style::Required, "give the channel's number", Limit::None,
          "AGC channel constraint must have a channel"),
    named(channelBound),
    value("factor", Reader::Number, Style::Required, "give a number", Limit::None,
          "AGC channel constraint must have a factor"),
};

void constraintModes(const Scope& scope) {
    const Node& modes = scope.holder["constraint_modes"];
    const Path path = scope.path.member("constraint_modes");
    const std::vector<Node>& entries = entriesOf(modes);
    for (std::size_t m = 0; m < entries.size(); ++m) {
        // The constraints are the entries of the mode itself.
        const Node& mode = entries[m];
        const Path modePath = entryPath(path, modes, m);
        const std::vector<Node>& constraints = entriesOf(mode);
        for (std::size_t i = 0; i < constraints.size(); ++i) {
            applyTable(kConstraint, Scope{constraints[i], entryPath(modePath, mode, i), scope.out});
        }
    }
}

const Table kAgcChannel = {
    named(agcModeLists),
    each("metering_modes", kMeteringMode),
    each("exposure_modes", kExposureMode),
    named(constraintModes),
    within("constraint_modes", 2, kConstraint),
    each("channel_constraints", kChannelConstraint),
    value("y_target", Reader::Curve, Style::Required, "give a curve such as [ 0, 0.16, 1000, 0.165 ]"),
    integer("startup_frames", Reader::Uint16),
    integer("convergence_frames", Reader::Uint32),
    integer("desaturate", Reader::Int32),
    number("speed"),
    number("fast_reduce_threshold"),
    number("base_ev"),
    number("default_exposure_time"),
    number("default_analogue_gain"),
    number("stable_region"),
    number("max_digital_gain"),
};

void agcChannels(const Scope& scope) {
    if (!scope.holder.has("channels")) {
        applyTable(kAgcChannel, scope);
        return;
    }
    agcChannelsPresent(scope);
    const Node& channels = scope.holder["channels"];
    const Path path = scope.path.member("channels");
    const std::vector<Node>& entries = entriesOf(channels);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        applyTable(kAgcChannel, Scope{entries[i], entryPath(path, channels, i), scope.out});
    }
}

const Table kAgc = {
    named(agcChannels),
    within("", 0, kAgcChannel),
    within("channels", 1, kAgcChannel),
};

}  // namespace

TESSALY_REGISTER_RULES(agc, "rpi.agc", kAgc);

}  // namespace tessaly
