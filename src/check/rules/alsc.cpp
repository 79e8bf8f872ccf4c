// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Alsc::read (alsc.cpp): the block of "rpi.alsc", its luminance table or
// corner strength and its calibrations of Cr and Cb.
#include "src/check/algorithm_registry.hpp"
#include "src/check/member_checks.hpp"

namespace tessaly {

namespace {

void alscCrOrder(const Scope& scope) {
    increasing(scope, {"calibrations_Cr", "ct", 0, "entry", "order the entries by increasing colour temperature",
                       "Entries in calibrations_Cr must be in increasing ct order"});
}

void alscCbOrder(const Scope& scope) {
    increasing(scope, {"calibrations_Cb", "ct", 0, "entry", "order the entries by increasing colour temperature",
                       "Entries in calibrations_Cb must be in increasing ct order"});
}

const Table kAlscCalibration = {
    value("ct", Reader::Number, Style::Required, "give the colour temperature of the table"),
    value("table", Reader::NumberList, Style::Required, "", Limit::AlscTable, "Incorrect number of values for ct ..."),
};

const Table kAlscCornerStrength = {
    value("corner_strength", Reader::Number, Style::IfPresent, "write a number above 1.0", Limit::AboveOne,
          "corner_strength must be > 1.0"),
    value("asymmetry", Reader::Number, Style::Default, "write a number of 0 or more", Limit::AtLeastZero,
          "asymmetry must be >= 0"),
};

const Table kAlscLuminanceLut = {
    value("luminance_lut", Reader::NumberList, Style::IfPresent, "", Limit::AlscTable,
          "Invalid number of entries in LSC table"),
};

void alscLuminance(const Scope& scope) {
    if (scope.holder.has("corner_strength")) {
        // A corner strength that is no number means 2.0: only a number is checked.
        const Reading strength = readAs(Reader::Number, scope.holder["corner_strength"]);
        if (strength.ok) {
            applyTable(kAlscCornerStrength, scope);
        }
        return;
    }
    applyTable(kAlscLuminanceLut, scope);
}

const Table kAlsc = {
    named(alscLuminance),
    within("", 0, kAlscCornerStrength),
    within("", 0, kAlscLuminanceLut),
    each("calibrations_Cr", kAlscCalibration),
    named(alscCrOrder),
    each("calibrations_Cb", kAlscCalibration),
    named(alscCbOrder),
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

TESSALY_REGISTER_RULES(alsc, "rpi.alsc", kAlsc);

}  // namespace tessaly
