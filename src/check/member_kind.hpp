// SPDX-License-Identifier: LGPL-2.1-or-later
// How libcamera reads a scalar of a tuning file, as the rule tables know it:
// the one question that the typed text asks of the rules.
#ifndef TESSALY_CHECK_MEMBER_KIND_HPP
#define TESSALY_CHECK_MEMBER_KIND_HPP

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

enum class MemberKind : std::uint8_t {
    Number,   // a real number (strtod)
    Integer,  // an integer of some width
    Boolean,  // true or false
    Text,     // any text, never a number
    Unknown,  // no rule reads it
};

// One step down a tuning tree: the member `key` of an object, or an element
// of a list (`element`, no key).
struct Step {
    std::string_view key;
    bool element = false;
};

// How libcamera reads the scalar that `steps` lead to from the block named
// `block`: "rpi.agc" and [channels, element, exposure_modes, normal, shutter,
// element] give Number. The block "" is the top level of the file, whose
// "version" and "target" libcamera reads.
MemberKind memberKind(std::string_view block, const std::vector<Step>& steps);

// A member that the rules read, for the tests that hold the typed text to
// them: the block ("" for the top level), the keys down to it ("" for any
// entry), and the kind of its scalars: the member itself, or with `entries`
// the entries of a list.
struct RuledMember {
    std::string block;
    std::vector<std::string> steps;
    MemberKind kind;
    bool entries;
};

// Every member that the rules read, each way that they reach it.
std::vector<RuledMember> ruledMembers();

}  // namespace tessaly

#endif  // TESSALY_CHECK_MEMBER_KIND_HPP
