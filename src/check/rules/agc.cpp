// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Agc::read (agc.cpp): the block of "rpi.agc", whose channels (or the
// block itself) AgcConfig::read of agc_channel.cpp reads, with its metering,
// exposure and constraint modes and its channel constraints.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "src/check/algorithm_registry.hpp"
#include "src/check/member_checks.hpp"
#include "src/check/targets.hpp"

namespace tessaly {

namespace {

// The copy is raised to capitals by the ASCII distance of 32, with no locale involved: 'p' (112)
// becomes 'P' (80). The whole text has to match, so "Upper" passes and "up" does not.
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
    // A missing bound and a wrong one both refuse the file and differ in the wording alone. The
    // reads("bound", ...) rows of the two tables check nothing, so a bad bound is reported from
    // here.
    const Node& bound = scope.holder["bound"];
    if (!isBound(bound)) {
        scope.fault(Reaction::Refuse, "bound", bound, bound.exists() ? shownValue(bound) + " is not UPPER or LOWER" : "it is missing",
                    "write \"UPPER\" or \"LOWER\"", says);
    }
}

// A RuleCheck is given nothing but the scope, so the two kinds of constraint each have a small
// function that brings its own message along.
void constraintBound(const Scope& scope) {
    upperOrLower(scope, "AGC constraint type should be UPPER or LOWER");
}

void channelBound(const Scope& scope) {
    upperOrLower(scope, "AGC channel constraint type should be UPPER or LOWER");
}

// The profile is walked in order, each stage raising the shutter time, then
// the gain: libcamera checks neither.
void exposureSteps(const Scope& scope) {
    // exposureProfile calls this once both lists have read, hold two entries or more and are
    // equally long, so the readings here are used without a test of `ok`.
    const std::vector<Node>& shutter = entriesOf(scope.holder["shutter"]);
    for (std::size_t i = 1; i < shutter.size(); ++i) {
        // Equal times pass. The times 100, 10000, 5000 give a warning at 5000, and the loop ends
        // there, so that a profile gets one warning about its order. A NaN compares false and is
        // left to the row of the list.
        if (readAs(Reader::Number, shutter[i]).number < readAs(Reader::Number, shutter[i - 1]).number) {
            scope.fault(Reaction::Loads, "shutter", shutter[i],
                        "shutter time " + shownValue(shutter[i]) + " is below the one before it",
                        "libcamera does not check the order, and the AGC takes the stages as written, so the "
                        "shutter time goes back as the light falls; order the shutter times from short to long");
            break;
        }
    }
    // The gains are looked at whatever the shutter times gave, so one profile can get a warning
    // for each list.
    for (const Node& gain : entriesOf(scope.holder["gain"])) {
        if (readAs(Reader::Number, gain).number <= 0) {
            scope.fault(Reaction::Loads, "gain", gain, "gain " + shownValue(gain) + " is not above 0",
                        "libcamera does not check it, and the AGC computes exposures with it; give gains of 1 or more");
            break;
        }
    }
}

void exposureProfile(const Scope& scope) {
    const Reading shutter = readAs(Reader::RealNumberList, scope.holder["shutter"]);
    const Reading gain = readAs(Reader::RealNumberList, scope.holder["gain"]);
    if (!shutter.ok || !gain.ok) {
        return;  // the rows of the two lists say why
    }
    // The length is tested before the two counts are compared: 1 shutter time with 3 gains is
    // reported as "1 entries" at "shutter", not as a mismatch. With 3 shutter times and 1 gain,
    // the finding is at "gain".
    if (shutter.count < 2 || gain.count < 2) {
        scope.fault(Reaction::Refuse, shutter.count < 2 ? "shutter" : "gain",
                    scope.holder[shutter.count < 2 ? "shutter" : "gain"],
                    std::to_string(std::min(shutter.count, gain.count)) + " entries, where an exposure profile needs 2 or more",
                    "give at least two shutter times and two gains",
                    "AgcExposureMode: must have at least two entries in exposure profile");
    } else if (shutter.count != gain.count) {
        // A mismatch is reported at "gain", whichever of the two lists is the longer.
        scope.fault(Reaction::Refuse, "gain", scope.holder["gain"],
                    std::to_string(gain.count) + " gains for " + std::to_string(shutter.count) + " shutter times",
                    "give as many gains as shutter times",
                    "AgcExposureMode: expect same number of exposure and gain entries in exposure profile");
    } else {
        exposureSteps(scope);
    }
}

void agcModeLists(const Scope& scope) {
    // The target changes the wording of the metering remedy, not what is checked. A target that is
    // neither vc4 nor pisp, an unknown one included, gets the last text.
    const std::string& target = scope.out.target();
    const char* const frame =
        target == kTargetVc4    ? "the AGC's check of the number of weights aborts the camera program at the first frame"
        : target == kTargetPisp ? "the hardware's weights are programmed from past the end of the empty table"
                                : "the AGC weights the statistics from an empty table";
    modeList(scope, "metering_modes", true,
             std::string("libcamera loads it with no metering weights, and ") + frame + "; give a metering mode",
             {"centre-weighted", "spot", "matrix", "custom"});
    modeList(scope, "exposure_modes", true,
             "libcamera loads it with no exposure profile, and the first exposure is computed from nothing; give an "
             "exposure mode",
             {"normal", "short", "long", "custom"});
    modeList(scope, "constraint_modes", false, "", {"normal", "highlight", "shadows", "custom"});
}

void agcChannelsPresent(const Scope& scope) {
    const Node& channels = scope.holder["channels"];
    // A missing "channels" is no fault, as agcChannels then takes the block itself for the one
    // channel. With an empty one, the loop in agcChannels has nothing to visit, so the refusal has
    // to come from here.
    if (channels.exists() && entriesOf(channels).empty()) {
        scope.fault(Reaction::Refuse, "channels", channels, shownValue(channels) + " holds no channel",
                    "give a list of channel objects, or leave \"channels\" out", "No AGC channels provided");
    }
}

// The quantiles of a constraint bound a share of the histogram; libcamera
// checks neither their range nor their order.
void constraintQuantiles(const Scope& scope) {
    const Node& qLo = scope.holder["q_lo"];
    const Node& qHi = scope.holder["q_hi"];
    const Reading lo = readAs(Reader::Number, qLo);
    const Reading hi = readAs(Reader::Number, qHi);
    if (!lo.ok || !hi.ok) {
        return;  // the rows of the two say why
    }
    const std::string remedy = "libcamera does not check it, so the constraint measures another part of the histogram "
                               "than the one meant; give q_lo and q_hi from 0 to 1, q_lo the lower";
    // Both ends are allowed, so 0 and 1 pass. NaN passes as well, since both comparisons are false
    // for it; the rows of q_lo and q_hi warn of it.
    const auto outside = [](double q) { return q < 0 || q > 1; };
    // One finding at most, with the range before the order: q_lo 98 and q_hi 1 are reported as 98
    // being out of range, while 0.5 and 0.2 are both in range and reported as the wrong way round.
    // Equal quantiles pass.
    if (outside(lo.number) || outside(hi.number)) {
        const char* key = outside(lo.number) ? "q_lo" : "q_hi";
        scope.fault(Reaction::Loads, key, scope.holder[key], shownValue(scope.holder[key]) + " is not from 0 to 1",
                    remedy);
    } else if (lo.number > hi.number) {
        scope.fault(Reaction::Loads, "q_lo", qLo, "q_lo " + shownValue(qLo) + " is above q_hi " + shownValue(qHi),
                    remedy);
    }
}

// The hint is empty because applyValue builds the one for a wrong count itself, from the size that
// the target wants.
const Table kMeteringMode = {
    value("weights", Reader::NumberList, Style::Required, "", Limit::MeteringWeights,
          "AgcMeteringMode: Incorrect number of weights"),
};

// Weights that the hardware cannot take as they are; a NaN or infinite one
// has its warning from the weights' row.
void meteringWeightValues(const Scope& scope) {
    // Runs after the row of the weights has given no error, so the entries have read as numbers.
    // The first weight at fault ends the check, which keeps a long table to one warning.
    const std::string& target = scope.out.target();
    for (const Node& weight : entriesOf(scope.holder["weights"])) {
        const double w = readAs(Reader::Number, weight).number;
        if (!std::isfinite(w)) {
            continue;
        }
        // 0, 7 and 15 pass; -1, 7.5 and 16 do not. The test for vc4 below is looser: there 7.5 and
        // 16 pass, and just a weight below 0 is reported.
        if (target == kTargetPisp && !(w >= 0 && w <= 15 && w == std::floor(w))) {
            scope.fault(Reaction::Loads, "weights", weight, "weight " + shownValue(weight) + " is not a whole number from 0 to 15",
                        "libcamera rounds or clamps it into the 4 bits that the pisp hardware has for a weight, every "
                        "frame (\"agc weights rounded/clamped to ...\"); give whole numbers from 0 to 15");
            return;
        }
        if (target == kTargetVc4 && w < 0) {
            scope.fault(Reaction::Loads, "weights", weight, "weight " + shownValue(weight) + " is below 0",
                        "libcamera takes it, and multiplies the unsigned sums of the statistics by it; give weights "
                        "of 0 or more");
            return;
        }
    }
}

// libcamera reads the weights of every mode, then counts those of the modes
// it keeps: of modes written as a list, only the last, as each replaces the
// one before under the name "".
void meteringModes(const Scope& scope) {
    // A named rule rather than an each() row, because the entries are not all treated alike. The
    // within() row in kAgcChannel tells kindOf and listMembers what is read here, so the two have
    // to be changed together.
    const Node& modes = scope.holder["metering_modes"];
    const Path path = scope.path.member("metering_modes");
    const std::vector<Node>& entries = entriesOf(modes);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Scope mode{entries[i], entryPath(path, modes, i), scope.out};
        // Of three modes in a list, the first two have their weights read but not counted, and the
        // third gets the whole table. Modes written as an object are kept under their names, so
        // the whole table applies to each of them.
        if (modes.isList() && i + 1 != entries.size()) {
            const Reading weights = readAs(Reader::NumberList, entries[i]["weights"]);
            if (!weights.ok) {
                mode.fault(Reaction::Refuse, "weights", *weights.at, weights.why, "write numbers only");
            }
            continue;
        }
        // Comparing the number of errors before and after shows whether this mode failed, whatever
        // the earlier modes gave. The values of weights that did not read, or of a table of the
        // wrong size, are not judged on top of that error.
        const std::size_t errors = scope.out.errors();
        applyTable(kMeteringMode, mode);
        if (scope.out.errors() == errors) {
            meteringWeightValues(mode);
        }
    }
}

// exposureProfile is silent when a list does not read and leaves that finding to the two rows
// above it, so they cannot be dropped in its favour.
const Table kExposureMode = {
    value("shutter", Reader::RealNumberList, Style::Required, "give a list of shutter times in microseconds"),
    value("gain", Reader::RealNumberList, Style::Required, "give a list of gains"),
    named(exposureProfile),
};

// The two named rules have support from the other rows: reads() makes "bound" known to kindOf as
// text, and the rows of q_lo and q_hi report the failed reads that constraintQuantiles passes
// over.
const Table kConstraint = {
    named(constraintBound),
    reads("bound", Reader::Text),
    value("q_lo", Reader::Number, Style::Required, "give a number from 0 to 1"),
    value("q_hi", Reader::Number, Style::Required, "give a number from 0 to 1"),
    value("y_target", Reader::Curve, Style::Required, "give a curve such as [ 0, 0.5, 1000, 0.5 ]"),
    named(constraintQuantiles),
};

// These rows see one constraint alone. Whether its channel exists depends on the number of
// channels, which constraintChannels compares afterwards.
const Table kChannelConstraint = {
    value("channel", Reader::Uint32, Style::Required, "give the channel's number", Limit::None,
          "AGC channel constraint must have a channel"),
    named(channelBound),
    reads("bound", Reader::Text),
    value("factor", Reader::Number, Style::Required, "give a number", Limit::None,
          "AGC channel constraint must have a factor"),
};

// each() goes down one level, to the entries of a member, but a constraint lies two levels down:
// the mode, then its place in the mode. Hence this double loop, and the 2 in the within() row for
// "constraint_modes".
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

// The rows of one channel, used both for an entry of "channels" and for the block itself.
// "y_target" is the one value() row with style Required; the integer() and number() rows have
// defaults, so a value that does not read there is a warning and its absence gives nothing.
const Table kAgcChannel = {
    named(agcModeLists),
    named(meteringModes),
    within("metering_modes", 1, kMeteringMode),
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

// A channel constraint on a channel that the AGC does not have is skipped
// at run time, with a debug line only.
void constraintChannels(const Scope& channel, std::size_t channels) {
    // Runs after the table, whose rows have reported a "channel" that is missing or does not read;
    // such a constraint is passed over here.
    const Node& constraints = channel.holder["channel_constraints"];
    const std::vector<Node>& entries = entriesOf(constraints);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Node& given = entries[i]["channel"];
        const Reading reading = readAs(Reader::Uint32, given);
        // Channels count from 0, so with 2 channels the numbers 0 and 1 exist and 2 is the first
        // to be reported.
        if (reading.ok && reading.number >= static_cast<double>(channels)) {
            // The path is put together by hand, as the node lies two steps below
            // "channel_constraints" and Scope::pathOf tells apart just a member and its direct
            // entries.
            channel.out.add(Reaction::Loads, given, entries[i],
                            entryPath(channel.path.member("channel_constraints"), constraints, i).member("channel"),
                            "channel " + shownValue(given) + ", where the AGC has " + std::to_string(channels) +
                                (channels == 1 ? " channel (0)" : " channels (0 to " + std::to_string(channels - 1) + ")"),
                            "libcamera skips the constraint at every frame, with a debug line only; name a channel "
                            "that exists, or remove the constraint");
        }
    }
}

// The block has two shapes. Without "channels" it is itself the one channel; with it, the entries
// are the channels, and members of the block beside "channels" are not looked at.
// constraintChannels is called from here and is no row of the table, because it needs the number
// of channels, which a RuleCheck is not given.
void agcChannels(const Scope& scope) {
    if (!scope.holder.has("channels")) {
        applyTable(kAgcChannel, scope);
        constraintChannels(scope, 1);
        return;
    }
    agcChannelsPresent(scope);
    const Node& channels = scope.holder["channels"];
    const Path path = scope.path.member("channels");
    const std::vector<Node>& entries = entriesOf(channels);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Scope channel{entries[i], entryPath(path, channels, i), scope.out};
        applyTable(kAgcChannel, channel);
        constraintChannels(channel, entries.size());
    }
}

// agcChannels does the checking. The two within() rows serve kindOf and listMembers, one for each
// shape of the block: "speed" directly in it, and "channels", "0", "speed".
const Table kAgc = {
    named(agcChannels),
    within("", 0, kAgcChannel),
    within("channels", 1, kAgcChannel),
};

}  // namespace

// The tables and functions above are local to this file, so it is through this registration that
// the checks of "rpi.agc" are reached.
TESSALY_REGISTER_RULES(agc, "rpi.agc", kAgc);

}  // namespace tessaly
