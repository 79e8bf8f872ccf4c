// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Denoise::read (denoise.cpp): the block of "rpi.denoise", which has no
// rules: libcamera reads its members only for the mode a camera program sets.
#include "src/check/algorithm_registry.hpp"

namespace tessaly {

namespace {

const Table kDenoise = {};

}  // namespace

TESSALY_REGISTER_RULES(denoise, "rpi.denoise", kDenoise);

}  // namespace tessaly
