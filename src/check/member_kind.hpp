// SPDX-License-Identifier: LGPL-2.1-or-later
// How libcamera reads a scalar of a tuning file, wherever it stands: the one
// question that the typed text asks. The file level's own members and
// "enabled" are answered here, every member of a block by the rule tables
// (memberKind). Internal to the library.
#ifndef TESSALY_CHECK_MEMBER_KIND_HPP
#define TESSALY_CHECK_MEMBER_KIND_HPP

#include <string>
#include <string_view>
#include <vector>

#include "src/check/rule_table.hpp"

namespace tessaly {

// How libcamera reads the scalar that `steps` lead to (member keys, and an
// index or a name for each entry) from the block named `block`, or from
// the top of the file for the block "": None where nothing reads it.
// "rpi.agc" and {"channels", "0", "exposure_modes", "normal", "shutter",
// "2"} give Number.
ScalarKind scalarKindAt(std::string_view block, const std::vector<std::string>& steps);

// A member that the rules read, for the tests that hold the typed text to
// them: its block ("" for the top level) and how it is read.
struct RuledMember {
    std::string block;
    MemberRead read;
};

// Every member that the rules read, each way that they reach it.
std::vector<RuledMember> ruledMembers();

}  // namespace tessaly

#endif  // TESSALY_CHECK_MEMBER_KIND_HPP
