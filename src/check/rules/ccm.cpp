// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Ccm::read (ccm.cpp): the block of "rpi.ccm", its saturation curve and its
// matrices by colour temperature.
#include <cmath>

#include "src/check/algorithm_registry.hpp"
#include "src/check/member_checks.hpp"

namespace tessaly {

namespace {

// Checks a "rpi.ccm" block through kCcm: the list of matrices must have entries, each entry is
// held to kCcmEntry, and ccmOrder looks at ct across the entries. The saturation curve is judged
// on its own and may be left out.
void ccmOrder(const Scope& scope) {
    increasing(scope, {"ccms", "ct", std::nan(""), "entry", "order the entries by increasing colour temperature",
                       "CCM not in increasing colour temperature order"});
}

void ccmsPresent(const Scope& scope) {
    atLeastOne(scope, "ccms", true, "no matrix", "No CCMs specified", "give a list of entries with \"ct\" and \"ccm\"");
}

// Each entry needs both members; the matrix is one flat list of 9 numbers, row by row.
const Table kCcmEntry = {
    value("ct", Reader::Number, Style::Required, "give the colour temperature of the matrix"),
    value("ccm", Reader::Matrix, Style::Required, "give 9 numbers, row by row", Limit::None,
          "Wrong number of values in matrix"),
};

const Table kCcm = {
    value("saturation", Reader::Curve, Style::IfPresent, "give a curve of saturation against lux"),
    named(ccmsPresent),
    each("ccms", kCcmEntry),
    named(ccmOrder),
};

}  // namespace

TESSALY_REGISTER_RULES(ccm, "rpi.ccm", kCcm);

}  // namespace tessaly
