// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Sync::read (sync.cpp): the block of "rpi.sync".
#include "src/check/algorithm_registry.hpp"

namespace tessaly {

namespace {

const Table kSync = {
    integer("port", Reader::Uint16),
    integer("sync_period", Reader::Uint32),
    integer("ready_frame", Reader::Uint32),
    integer("min_adjustment", Reader::Uint32),
};

}  // namespace

TESSALY_REGISTER_RULES(sync, "rpi.sync", kSync);

}  // namespace tessaly
