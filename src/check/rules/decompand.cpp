// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Decompand::read (decompand.cpp): the block of "rpi.decompand".
#include "src/check/algorithm_registry.hpp"
#include "src/check/member_checks.hpp"

namespace tessaly {

namespace {

void flatDecompand(const Scope& scope) {
    constantCurve(scope, "decompand_curve", "every pixel of the sensor becomes one value");
}

const Table kDecompand = {
    value("decompand_curve", Reader::Curve, Style::Required, "give a curve"),
    named(flatDecompand),
    integer("bitdepth", Reader::Uint32),
};

}  // namespace

TESSALY_REGISTER_RULES(decompand, "rpi.decompand", kDecompand);

}  // namespace tessaly
