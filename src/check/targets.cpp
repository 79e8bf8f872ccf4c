// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/targets.hpp"

namespace tessaly {

// Ties each target value to its layout name and statistics grid, in one table that the lookups
// below scan by exact text. The rows have static lifetime, so a pointer from targetSizes stays
// valid, and their order is the order of the names in knownTargets.
const TargetSizes kTargetSizes[2] = {
    {kTargetVc4, "vc4", Ovelin::tuning::kVc4Grid},
    {kTargetPisp, "pisp", Ovelin::tuning::kPispGrid},
};

const TargetSizes* targetSizes(const std::string& target) {
    for (const TargetSizes& row : kTargetSizes) {
        if (target == row.target) {
            return &row;
        }
    }
    return nullptr;
}

bool isKnownTarget(const std::string& target) {
    return targetSizes(target) != nullptr;
}

std::string knownTargets() {
    std::string names;
    for (const TargetSizes& row : kTargetSizes) {
        names += (names.empty() ? "" : "|") + std::string(row.target);
    }
    return names;
}

std::optional<std::string> targetOfPipeline(const std::string& name) {
    for (const TargetSizes& row : kTargetSizes) {
        if (name == row.target || name == row.layout) {
            return std::string(row.target);
        }
    }
    return std::nullopt;
}

// A target without a row comes back unchanged, so "foo" gives "foo".
std::string layoutOfTarget(const std::string& target) {
    const TargetSizes* row = targetSizes(target);
    return row != nullptr ? row->layout : target;
}

}  // namespace tessaly
