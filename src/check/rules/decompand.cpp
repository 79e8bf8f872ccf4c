// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Decompand::read (decompand.cpp): the block of "rpi.decompand".
#include "src/check/algorithm_registry.hpp"

namespace tessaly {

namespace {

const Table kDecompand = {
    value("decompand_curve", Reader::Curve, Style::Required, "give a curve"),
    integer("bitdepth", Reader::Uint32),
};

}  // namespace

TESSALY_REGISTER_RULES(decompand, "rpi.decompand", kDecompand);

}  // namespace tessaly
