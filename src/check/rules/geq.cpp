// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Geq::read (geq.cpp): the block of "rpi.geq".
#include "src/check/algorithm_registry.hpp"

namespace tessaly {

namespace {

const Table kGeq = {
    value("slope", Reader::Number, Style::Default, "write a number from 0 up to 1", Limit::Slope, "Bad slope value"),
    value("strength", Reader::Curve, Style::IfPresent, "give a curve of strength against lux"),
    integer("offset", Reader::Uint16),
};

}  // namespace

TESSALY_REGISTER_RULES(geq, "rpi.geq", kGeq);

}  // namespace tessaly
