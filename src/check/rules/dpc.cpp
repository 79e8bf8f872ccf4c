// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Dpc::read (dpc.cpp): the block of "rpi.dpc".
#include "src/check/algorithm_registry.hpp"

namespace tessaly {

namespace {

const Table kDpc = {
    value("strength", Reader::Int32, Style::Default, "write 0, 1 or 2", Limit::DpcStrength, "Bad strength value"),
};

}  // namespace

TESSALY_REGISTER_RULES(dpc, "rpi.dpc", kDpc);

}  // namespace tessaly
