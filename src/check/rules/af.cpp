// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Af::read (af.cpp): the block of "rpi.af", and SpeedDependentParams::read
// for each of its speeds.
#include "src/check/algorithm_registry.hpp"

namespace tessaly {

namespace {

const Table kAfSpeed = {
    integer("retrigger_delay", Reader::Uint32),
    integer("pdaf_frames", Reader::Uint32),
    integer("dropout_frames", Reader::Uint32),
    integer("step_frames", Reader::Uint32),
};

const Table kAf = {
    integer("conf_epsilon", Reader::Uint32),
    integer("conf_thresh", Reader::Uint32),
    integer("conf_clip", Reader::Uint32),
    integer("skip_frames", Reader::Uint32),
    value("check_for_ir", Reader::Boolean, Style::Default, "write true or false"),
    each("speeds", kAfSpeed),
};

}  // namespace

TESSALY_REGISTER_RULES(af, "rpi.af", kAf);

}  // namespace tessaly
