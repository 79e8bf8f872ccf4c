// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Lux::read (lux.cpp): the block of "rpi.lux".
#include "src/check/algorithm_registry.hpp"

namespace tessaly {

namespace {

const Table kLux = {
    value("reference_shutter_speed", Reader::Number, Style::Required, "give the reference exposure time in microseconds"),
    value("reference_gain", Reader::Number, Style::Required, "give the reference gain"),
    value("reference_Y", Reader::Number, Style::Required, "give the reference Y"),
    value("reference_lux", Reader::Number, Style::Required, "give the reference lux"),
    number("reference_aperture"),
};

}  // namespace

TESSALY_REGISTER_RULES(lux, "rpi.lux", kLux);

}  // namespace tessaly
