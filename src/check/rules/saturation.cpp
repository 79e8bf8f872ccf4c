// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Saturation::read (saturation.cpp): the block of "rpi.saturation".
#include "src/check/algorithm_registry.hpp"

namespace tessaly {

namespace {

const Table kSaturation = {
    integer("shift_r", Reader::Uint8),
    integer("shift_g", Reader::Uint8),
    integer("shift_b", Reader::Uint8),
};

}  // namespace

TESSALY_REGISTER_RULES(saturation, "rpi.saturation", kSaturation);

}  // namespace tessaly
