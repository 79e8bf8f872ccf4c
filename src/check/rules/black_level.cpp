// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors BlackLevel::read (black_level.cpp): the block of "rpi.black_level".
#include "src/check/algorithm_registry.hpp"

namespace tessaly {

namespace {

const Table kBlackLevel = {
    integer("black_level", Reader::Uint16),
    integer("black_level_r", Reader::Uint16),
    integer("black_level_g", Reader::Uint16),
    integer("black_level_b", Reader::Uint16),
};

}  // namespace

TESSALY_REGISTER_RULES(black_level, "rpi.black_level", kBlackLevel);

}  // namespace tessaly
