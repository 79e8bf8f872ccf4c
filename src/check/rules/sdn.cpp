// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Sdn::read (sdn.cpp): the block of "rpi.sdn".
#include "src/check/algorithm_registry.hpp"

namespace tessaly {

namespace {

const Table kSdn = {number("deviation"), number("strength")};

}  // namespace

TESSALY_REGISTER_RULES(sdn, "rpi.sdn", kSdn);

}  // namespace tessaly
