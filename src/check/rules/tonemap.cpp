// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Tonemap::read (tonemap.cpp): the block of "rpi.tonemap".
#include "src/check/algorithm_registry.hpp"

namespace tessaly {

namespace {

const Table kTonemap = {
    integer("detail_constant", Reader::Uint16),
    number("detail_slope"),
    number("iir_strength"),
    number("strength"),
};

}  // namespace

TESSALY_REGISTER_RULES(tonemap, "rpi.tonemap", kTonemap);

}  // namespace tessaly
