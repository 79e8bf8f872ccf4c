// SPDX-License-Identifier: LGPL-2.1-or-later
// The changes of a diff within one block, as the pictures of a comparison
// mark them: a member is marked when a change is at it, within it, or at a
// member that holds it. Members are named as the diff names them:
// "reference_Y", "channels[0].exposure_modes", "calibrations_Cr ct 5000".
#ifndef TESSALY_SHOW_CHANGE_MARKS_HPP
#define TESSALY_SHOW_CHANGE_MARKS_HPP

#include <string>
#include <vector>

namespace tessaly {

class ChangeMarks {
public:
    ChangeMarks() = default;  // nothing marked: the page of one file
    explicit ChangeMarks(std::vector<std::string> members) : members_(std::move(members)) {}

    // Whether a change touches `member`.
    bool touches(const std::string& member) const;
    // " changed" when a change touches `member`, for a class attribute; "".
    const char* classOf(const std::string& member) const { return touches(member) ? " changed" : ""; }

private:
    std::vector<std::string> members_;
};

}  // namespace tessaly

#endif  // TESSALY_SHOW_CHANGE_MARKS_HPP
