// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/member_kind.hpp"

#include "src/check/algorithm_registry.hpp"

namespace tessaly {

namespace {

// What libcamera reads of the file itself, and of every block.
const RuledMember kFileMembers[] = {
    {"", {{"version"}, ScalarKind::Number, false}},
    {"", {{"target"}, ScalarKind::Text, false}},
};
const MemberRead kEnabled = {{"enabled"}, ScalarKind::Boolean, false};

}  // namespace

ScalarKind scalarKindAt(std::string_view block, const std::vector<std::string>& steps) {
    if (block.empty()) {
        for (const RuledMember& member : kFileMembers) {
            if (steps == member.read.steps) {
                return member.read.kind;
            }
        }
        return ScalarKind::None;
    }
    // Every block, known to libcamera or not, may be switched off.
    return steps == kEnabled.steps ? kEnabled.kind : memberKind(block, steps);
}

std::vector<RuledMember> ruledMembers() {
    std::vector<RuledMember> members(std::begin(kFileMembers), std::end(kFileMembers));
    for (const AlgorithmRules* algorithm : allAlgorithmRules()) {
        members.push_back({algorithm->name, kEnabled});
        std::vector<MemberRead> listed;
        listMembers(algorithm->table, {}, listed);
        for (MemberRead& read : listed) {
            members.push_back({algorithm->name, std::move(read)});
        }
    }
    return members;
}

}  // namespace tessaly
