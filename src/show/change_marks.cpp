// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/show/change_marks.hpp"

namespace tessaly {

namespace {

// Whether `inner` is `outer` or a member, element or keyed entry of it.
bool isWithin(const std::string& inner, const std::string& outer) {
    if (inner.compare(0, outer.size(), outer) != 0) {
        return false;
    }
    if (inner.size() == outer.size()) {
        return true;
    }
    const char next = inner[outer.size()];
    return next == '.' || next == '[' || next == ' ';
}

}  // namespace

bool ChangeMarks::touches(const std::string& member) const {
    for (const std::string& changed : members_) {
        if (changed.empty() || isWithin(changed, member) || isWithin(member, changed)) {
            return true;
        }
    }
    return false;
}

}  // namespace tessaly
