// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Contrast::read (contrast.cpp): the block of "rpi.contrast".
#include "src/check/algorithm_registry.hpp"
#include "src/check/member_checks.hpp"

namespace tessaly {

namespace {

// Checks a "rpi.contrast" block through kContrast: gamma_curve is required and must read as a
// curve, flatGamma then looks for one that is constant, and the remaining members are checked one
// by one as numbers.
void flatGamma(const Scope& scope) {
    constantCurve(scope, "gamma_curve", "the picture is one flat grey");
}

const Table kContrast = {
    value("gamma_curve", Reader::Curve, Style::Required, "give a curve such as [ 0, 0, 65535, 65535 ]"),
    named(flatGamma),
    integer("ce_enable", Reader::Int32),
    number("lo_histogram"),
    number("lo_level"),
    number("lo_max"),
    number("hi_histogram"),
    number("hi_level"),
    number("hi_max"),
};

}  // namespace

TESSALY_REGISTER_RULES(contrast, "rpi.contrast", kContrast);

}  // namespace tessaly
