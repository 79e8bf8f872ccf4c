// SPDX-License-Identifier: LGPL-2.1-or-later
// libcamera's Raspberry Pi targets, and the table sizes that each one's
// statistics grids give. The conversions resample to these sizes and the
// rules count against them: one table for both.
#ifndef TESSALY_CHECK_TARGETS_HPP
#define TESSALY_CHECK_TARGETS_HPP

#include <cstddef>
#include <optional>
#include <string>

#include "src/tuning/grid_sizes.hpp"

namespace tessaly {

// The pipelines, as a tuning file's "target" names them.
constexpr const char* kTargetVc4 = "bcm2835";
constexpr const char* kTargetPisp = "pisp";
// The target libcamera assumes for a file that names none.
constexpr const char* kDefaultTarget = kTargetVc4;

struct TargetSizes {
    const char* target;  // the "target" value
    const char* layout;  // the name of its files' layout: "vc4", "pisp"
    const Ovelin::tuning::GridSizes& grid;
};

// One row per target that libcamera knows.
extern const TargetSizes kTargetSizes[2];

// The row of a known target, or nullptr.
const TargetSizes* targetSizes(const std::string& target);

// True for "bcm2835" and "pisp".
bool isKnownTarget(const std::string& target);

// "bcm2835|pisp", for messages and help.
std::string knownTargets();

// The target of a pipeline or layout name: "bcm2835" for "bcm2835" and
// "vc4", "pisp" for "pisp"; nothing for another name.
std::optional<std::string> targetOfPipeline(const std::string& name);

// The layout of a target's files: "vc4" for "bcm2835", "pisp" for "pisp".
std::string layoutOfTarget(const std::string& target);

}  // namespace tessaly

#endif  // TESSALY_CHECK_TARGETS_HPP
