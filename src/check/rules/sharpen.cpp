// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Sharpen::read (sharpen.cpp): the block of "rpi.sharpen".
#include "src/check/algorithm_registry.hpp"

namespace tessaly {

namespace {

const Table kSharpen = {number("threshold"), number("strength"), number("limit")};

}  // namespace

TESSALY_REGISTER_RULES(sharpen, "rpi.sharpen", kSharpen);

}  // namespace tessaly
