// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors AwbConfig::read (awb.cpp) and AwbBayesConfig::read (awb_bayes.cpp): the
// block of "rpi.awb", its colour temperature curve, modes and priors.
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "src/check/algorithm_registry.hpp"
#include "src/check/member_checks.hpp"

namespace tessaly {

namespace {

// libcamera checks the two in one and says so of both.
constexpr const char* kTransverseSays = "AwbConfig: transverse_pos/neg must be > 0";

// Treats ct_curve as a flat list of ct, r, b triples. Faults of shape or reading end the check at
// once, since the walk over the triples needs whole triples of numbers. The walk then follows
// libcamera's own filtering, with kept holding the last ct that it would accept.
void awbCtCurve(const Scope& scope) {
    const Node& curve = scope.holder["ct_curve"];
    // An absent curve is no fault here; awbGreyWorld reports it when Bayesian AWB needs one.
    if (!curve.exists()) {
        return;
    }
    const std::vector<Node>& entries = entriesOf(curve);
    // Eight values leave a remainder of 2 and are refused. An empty list has remainder 0 and
    // passes on to the size test below.
    if (entries.size() % 3 != 0) {
        scope.fault(Reaction::Refuse, "ct_curve", curve,
                    std::to_string(entries.size()) + " values, not a multiple of 3 (ct, r, b)",
                    "give triples of ct, r and b", "AwbConfig: incomplete CT curve entry");
        return;
    }
    // After the multiple-of-3 test, only 0 or 3 values can end up here, that is, no triple or a
    // single one.
    if (entries.size() < 6) {
        scope.fault(Reaction::Refuse, "ct_curve", curve, std::to_string(entries.size()) + " values, where it needs 6 or more",
                    "give at least two triples of ct, r and b", "AwbConfig: insufficient points in CT curve");
        return;
    }
    // Reads the whole list before the loop, which takes the number of each ct without looking at
    // its ok flag.
    const Reading numbers = readAs(Reader::NumberList, curve);
    if (!numbers.ok) {
        scope.fault(Reaction::Refuse, "ct_curve", *numbers.at, numbers.why, "write numbers only, in triples");
        return;
    }
    double kept = 0;
    // Steps by triple, so i is at a ct each time; the r and b at i + 1 and i + 2 are not judged in
    // this loop.
    for (std::size_t i = 0; i < entries.size(); i += 3) {
        const double ct = readAs(Reader::Number, entries[i]).number;
        // Must return: with NaN in kept, every later comparison would be false and each good
        // triple would be reported as not increasing.
        if (i == 0 && std::isnan(ct)) {
            // No ct is greater than NaN: every later triple is dropped.
            scope.fault(Reaction::Loads, "ct_curve", entries[i], "the first ct is " + shownValue(entries[i]),
                        "libcamera keeps it and drops every later triple, as none is greater, so the colour "
                        "temperature curve is one point: fixed gains; write the colour temperature as a number");
            return;
        }
        // Compares with the last accepted ct, and comes before the threshold test because an exact
        // repeat is an abort, not a dropped triple. For 2500, 2400, 2500 the second is dropped,
        // kept stays 2500, and the third counts as the repeat.
        if (i != 0 && ct == kept) {
            scope.fault(Reaction::Abort, "ct_curve", entries[i], "ct " + shownValue(entries[i]) + " repeats the one before it",
                        "give each colour temperature once, in increasing order");
            return;
        }
        // The first ct is accepted whatever its value; a later one must exceed kept by more than
        // 1e-6, so a tinier rise falls through to the last branch. Dropped triples leave kept
        // alone: in 2500, 2400, 2450 both later values are measured against 2500 and dropped.
        if (i == 0 || ct > kept + 1e-6) {
            kept = ct;
        } else if (std::isnan(ct)) {
            // A NaN fails both comparisons above, so it needs its own branch to get a message
            // about the value and not about the order.
            scope.fault(Reaction::Loads, "ct_curve", entries[i], "ct " + shownValue(entries[i]) + " is not a number",
                        "libcamera drops it with its r and b, as it is not greater than the one before it; write "
                        "the colour temperature as a number");
        } else {
            scope.fault(Reaction::Loads, "ct_curve", entries[i],
                        "ct " + shownValue(entries[i]) + " does not increase on the one before it",
                        "libcamera drops it with its r and b; order the triples by increasing ct");
        }
    }
}

void awbModesPresent(const Scope& scope) {
    atLeastOne(scope, "modes", false, "no mode", "AwbConfig: no AWB modes configured", "give at least one mode with \"lo\" and \"hi\"");
}

void awbPriorsPresent(const Scope& scope) {
    atLeastOne(scope, "priors", false, "no prior", "AwbConfig: no AWB priors configured", "give at least one prior with \"lux\" and \"prior\"");
}

void awbPriorOrder(const Scope& scope) {
    increasing(scope, {"priors", "lux", std::nan(""), "prior", "order the priors by increasing lux",
                       "AwbConfig: Prior must be ordered in increasing lux value"});
}

void awbModeList(const Scope& scope) {
    modeList(scope, "modes", false, "",
             {"auto", "incandescent", "tungsten", "fluorescent", "indoor", "daylight", "cloudy", "custom"});
}

// The range of a mode: libcamera does not check that lo is the lower.
void awbModeRange(const Scope& scope) {
    const Reading lo = readAs(Reader::Number, scope.holder["lo"]);
    const Reading hi = readAs(Reader::Number, scope.holder["hi"]);
    // Both readings must succeed before they are compared. Equal limits pass, and so does a NaN on
    // either side, since the comparison is then false; lo 8000 with hi 3000 is reported.
    if (lo.ok && hi.ok && lo.number > hi.number) {
        scope.fault(Reaction::Loads, "lo", scope.holder["lo"],
                    "lo " + shownValue(scope.holder["lo"]) + " is above hi " + shownValue(scope.holder["hi"]),
                    "libcamera does not check it: its search tries lo, then hi, and no colour temperature between "
                    "them; give the lower colour temperature as lo");
    }
}

// Bayesian AWB (the default, "bayes" not 0) needs a colour temperature
// curve, a mode and a prior; without one of them libcamera falls back to
// grey world, and says so.
void awbGreyWorld(const Scope& scope) {
    const Node& block = scope.holder;
    const Reading bayes = readAs(Reader::Int32, block["bayes"]);
    // Only a value that reads as 0 skips the check; a "bayes" that does not read goes on as if
    // Bayesian AWB were on.
    if (bayes.ok && bayes.number == 0) {
        return;  // grey world, or a curve and modes without priors, as the file says
    }
    std::string missing;
    for (const char* key : {"ct_curve", "modes", "priors"}) {
        // Tests for entries and not for presence, so an empty list counts as missing too.
        if (entriesOf(block[key]).empty()) {
            // Builds one quoted, comma-separated list, so a block lacking two members gets a
            // single fault, such as no "ct_curve", "priors".
            missing += std::string(missing.empty() ? "" : ", ") + "\"" + key + "\"";
        }
    }
    if (!missing.empty()) {
        scope.fault(Reaction::Loads, "", block, "no " + missing,
                    "libcamera falls back to grey-world white balance (\"Bayesian AWB mis-configured - switch to "
                    "Grey method\"); give the sensor's \"ct_curve\", \"modes\" and \"priors\", or \"bayes\": 0 "
                    "for grey world");
    }
}

// awbModeRange runs for each mode, with the mode as its holder, so its "lo" and "hi" are looked up
// in the entry and not in the block.
const Table kAwbMode = {
    value("lo", Reader::Number, Style::Required, "give the lowest colour temperature of the mode"),
    value("hi", Reader::Number, Style::Required, "give the highest colour temperature of the mode"),
    named(awbModeRange),
};

const Table kAwbPrior = {
    value("lux", Reader::Number, Style::Required, "give the prior's lux"),
    value("prior", Reader::Curve, Style::Required, "give a curve of colour temperature against probability"),
};

// The list rules come as pairs or groups: named() rows judge a list as a whole, each() rows its
// entries. Both transverse rows share kTransverseSays, because libcamera gives one message for the
// two.
const Table kAwb = {
    named(awbCtCurve),
    reads("ct_curve", Reader::NumberList),
    named(awbModesPresent),
    named(awbModeList),
    each("modes", kAwbMode),
    value("transverse_pos", Reader::Number, Style::Default, "write a number above 0", Limit::AboveZero,
          kTransverseSays),
    value("transverse_neg", Reader::Number, Style::Default, "write a number above 0", Limit::AboveZero,
          kTransverseSays),
    named(awbPriorsPresent),
    each("priors", kAwbPrior),
    named(awbPriorOrder),
    integer("bayes", Reader::Int32),
    named(awbGreyWorld),
    integer("frame_period", Reader::Uint16),
    integer("startup_frames", Reader::Uint16),
    integer("min_G", Reader::Uint16),
    integer("convergence_frames", Reader::Uint32),
    integer("min_regions", Reader::Uint32),
    number("speed"),
    number("delta_limit"),
    number("sensitivity_r"),
    number("sensitivity_b"),
    number("min_pixels"),
    number("coarse_step"),
    number("whitepoint_r"),
    number("whitepoint_b"),
    number("bias_proportion"),
    number("bias_ct"),
};

}  // namespace

TESSALY_REGISTER_RULES(awb, "rpi.awb", kAwb);

}  // namespace tessaly
