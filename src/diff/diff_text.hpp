// SPDX-License-Identifier: LGPL-2.1-or-later
// A diff as lines of text and as JSON, the way every front end shows it:
// `rpi.agc speed: 0.2 -> 0.25`, `rpi.sdn: removed`, and one summary line.
#ifndef TESSALY_DIFF_DIFF_TEXT_HPP
#define TESSALY_DIFF_DIFF_TEXT_HPP

#include <cstddef>
#include <string>
#include <vector>

#include "src/diff/tuning_diff.hpp"

namespace tessaly {

// One change: `BLOCK MEMBER: what changed`, the block and member left out
// where the change has none.
std::string changeLine(const Change& change);

// "the same for libcamera", or "3 changes".
std::string diffSummary(const Diff& diff);

// Changes shown per diff by the front ends; the rest are counted in a line.
constexpr std::size_t kShownChanges = 100;

// The first `shown` changes, a line for the rest, and each note as
// "note: ..."; the summary is diffSummary().
std::vector<std::string> diffLines(const Diff& diff, std::size_t shown);

// The diff as one JSON object, the files named `before` and `after`:
// {"first", "second", "same", "count", "omitted", "notes", "changes": [...]}.
std::string diffJson(const Diff& diff, const std::string& before, const std::string& after);

// What writing `written` over `stored` changes, as lines for the user:
// "the module already stores this tuning" when libcamera reads both alike,
// the changes otherwise (at most `shown` of them), or why they cannot be
// told when the stored text does not read.
std::vector<std::string> changesOnModule(const std::string& stored, const std::string& written, std::size_t shown);

}  // namespace tessaly

#endif  // TESSALY_DIFF_DIFF_TEXT_HPP
