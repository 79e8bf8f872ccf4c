// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Alsc::read (alsc.cpp): the block of "rpi.alsc", its luminance table or
// corner strength and its calibrations of Cr and Cb.
#include <algorithm>
#include <cmath>
#include <vector>

#include "src/check/algorithm_registry.hpp"
#include "src/check/member_checks.hpp"

namespace tessaly {

namespace {

// Checks a "rpi.alsc" block through kAlsc, the table registered at the end of the file. Plain
// members get a row each, while rules that span members or whole lists are functions wrapped in
// named(). Those functions share one Scope: they look members up in its holder and report through
// it. alscLuminance decides which source of the luminance table applies, and alscCalibrationsAgree
// compares the Cr and Cb lists, which the other rows look at one at a time.
void alscCrOrder(const Scope& scope) {
    increasing(scope, {"calibrations_Cr", "ct", 0, "entry", "order the entries by increasing colour temperature",
                       "Entries in calibrations_Cr must be in increasing ct order"});
}

void alscCbOrder(const Scope& scope) {
    increasing(scope, {"calibrations_Cb", "ct", 0, "entry", "order the entries by increasing colour temperature",
                       "Entries in calibrations_Cb must be in increasing ct order"});
}

// Shared by both calibration lists, so a change here alters the rules for Cr and Cb entries alike.
const Table kAlscCalibration = {
    value("ct", Reader::Number, Style::Required, "give the colour temperature of the table"),
    value("table", Reader::NumberList, Style::Required, "", Limit::AlscTable, "Incorrect number of values for ct ..."),
};

// The bounds differ at the edge: a corner_strength of exactly 1.0 fails, while an asymmetry of
// exactly 0 passes.
const Table kAlscCornerStrength = {
    value("corner_strength", Reader::Number, Style::Default, "write a number above 1.0", Limit::AboveOne,
          "corner_strength must be > 1.0"),
    value("asymmetry", Reader::Number, Style::Default, "write a number of 0 or more", Limit::AtLeastZero,
          "asymmetry must be >= 0"),
};

const Table kAlscLuminanceLut = {
    value("luminance_lut", Reader::NumberList, Style::IfPresent, "", Limit::AlscTable,
          "Invalid number of entries in LSC table"),
};

// A corner strength, present, makes the luminance table (a corner strength
// that is no number means 2.0); else the luminance_lut; else none.
void alscLuminance(const Scope& scope) {
    // Tested first because corner_strength wins when both members are present; the luminance_lut
    // then gets a warning here instead of having its table applied.
    if (scope.holder.has("corner_strength")) {
        applyTable(kAlscCornerStrength, scope);
        if (scope.holder.has("luminance_lut")) {
            scope.fault(Reaction::Loads, "luminance_lut", scope.holder["luminance_lut"],
                        "a luminance table beside \"corner_strength\"",
                        "libcamera makes the table from the corner strength and ignores this one; remove one of "
                        "the two");
        }
    } else if (scope.holder.has("luminance_lut")) {
        applyTable(kAlscLuminanceLut, scope);
    } else {
        // Neither member exists to point at, so the fault is laid on the block itself, with an
        // empty key.
        scope.fault(Reaction::Loads, "", scope.holder, "no \"luminance_lut\" and no \"corner_strength\"",
                    "libcamera corrects no luminance shading (\"no luminance table - assume unity everywhere\"); "
                    "give the sensor's \"luminance_lut\"");
    }
}

// The colour temperatures of a calibration list, and whether every one of
// them reads (where one does not, its row says why).
std::vector<double> calibrationCts(const Node& list, bool& read) {
    std::vector<double> cts;
    read = true;
    for (const Node& entry : entriesOf(list)) {
        const Reading ct = readAs(Reader::Number, entry["ct"]);
        // One failed entry leaves read false for the whole list, whatever follows; a list without
        // entries leaves it true.
        read = read && ct.ok;
        // Pushed even when the reading failed, so there is one element per entry and an empty
        // result means no entries, which alscCalibrationsAgree relies on.
        cts.push_back(ct.number);
    }
    return cts;
}

// Equal, NaN to NaN included: a NaN's own warning says what it does.
bool sameCts(const std::vector<double>& a, const std::vector<double>& b) {
    // With both end iterators given, lists of different length compare unequal instead of reading
    // past the shorter one: {3000, 5000} against {3000} is false.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); });
}

// libcamera reads the two lists apart and interpolates each at the colour
// temperature of the moment.
void alscCalibrationsAgree(const Scope& scope) {
    const Node& cr = scope.holder["calibrations_Cr"];
    const Node& cb = scope.holder["calibrations_Cb"];
    bool crRead = false;
    bool cbRead = false;
    const std::vector<double> crCts = calibrationCts(cr, crRead);
    const std::vector<double> cbCts = calibrationCts(cb, cbRead);
    // Catches one list with entries and the other without, and also a list that is written but
    // empty. When both members are absent nothing is reported: both vectors are empty, so they
    // also compare equal below.
    if (crCts.empty() != cbCts.empty() || (cr.exists() && crCts.empty()) || (cb.exists() && cbCts.empty())) {
        // Cr is named first when both are empty, so two empty lists give one fault, on
        // calibrations_Cr. With two Cr entries and no Cb member, this picks calibrations_Cb and
        // the text says it is missing.
        const char* empty = crCts.empty() ? "calibrations_Cr" : "calibrations_Cb";
        scope.fault(Reaction::Loads, empty, scope.holder[empty],
                    scope.holder.has(empty) ? "no calibration" : "it is missing",
                    "libcamera does not correct the colour shading of that channel; give both lists, with the same "
                    "colour temperatures");
    } else if (crRead && cbRead && !sameCts(crCts, cbCts)) {
        // Reached only when both lists have entries and every ct was read, so a ct that failed
        // does not also show up here as a mismatch.
        scope.fault(Reaction::Loads, "calibrations_Cb", cb,
                    "the colour temperatures are not those of calibrations_Cr",
                    "libcamera interpolates each list on its own, so the red and blue tables of a colour "
                    "temperature come from different calibrations; give both lists the same colour temperatures");
    }
}

const Table kAlsc = {
    named(alscLuminance),
    within("", 0, kAlscCornerStrength),
    within("", 0, kAlscLuminanceLut),
    each("calibrations_Cr", kAlscCalibration),
    named(alscCrOrder),
    each("calibrations_Cb", kAlscCalibration),
    named(alscCbOrder),
    named(alscCalibrationsAgree),
    integer("frame_period", Reader::Uint16),
    integer("startup_frames", Reader::Uint16),
    integer("min_G", Reader::Uint16),
    integer("n_iter", Reader::Uint32),
    number("speed"),
    number("sigma"),
    number("sigma_Cr"),
    number("sigma_Cb"),
    number("min_count"),
    number("omega"),
    number("luminance_strength"),
    number("default_ct"),
    number("threshold"),
    number("lambda_bound"),
};

}  // namespace

// kAlsc has internal linkage through the unnamed namespace, so it has to be registered in this
// file, below its definition.
TESSALY_REGISTER_RULES(alsc, "rpi.alsc", kAlsc);

}  // namespace tessaly
