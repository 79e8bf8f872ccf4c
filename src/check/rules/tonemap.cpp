// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Tonemap::read (tonemap.cpp): the block of "rpi.tonemap".
#include "src/check/algorithm_registry.hpp"
#include "src/check/member_checks.hpp"

namespace tessaly {

namespace {

// Without a curve the tonemap stage stays off.
void toneCurve(const Scope& scope) {
    const Node& curve = scope.holder["tone_curve"];
    const Reading reading = readAs(Reader::Curve, curve);
    if (!reading.ok) {
        scope.fault(Reaction::Loads, "tone_curve", curve, curve.exists() ? reading.why : "it is missing",
                    "libcamera leaves the tonemap stage off, silently; give a curve of x, y pairs");
        return;
    }
    constantCurve(scope, "tone_curve", "the tonemap flattens the picture");
}

const Table kTonemap = {
    integer("detail_constant", Reader::Uint16),
    number("detail_slope"),
    number("iir_strength"),
    number("strength"),
    named(toneCurve),
};

}  // namespace

TESSALY_REGISTER_RULES(tonemap, "rpi.tonemap", kTonemap);

}  // namespace tessaly
