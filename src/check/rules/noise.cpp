// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Noise::read (noise.cpp): the block of "rpi.noise".
#include "src/check/algorithm_registry.hpp"

namespace tessaly {

namespace {

const Table kNoise = {
    value("reference_constant", Reader::Number, Style::Required, "give a number"),
    value("reference_slope", Reader::Number, Style::Required, "give a number"),
};

}  // namespace

TESSALY_REGISTER_RULES(noise, "rpi.noise", kNoise);

}  // namespace tessaly
