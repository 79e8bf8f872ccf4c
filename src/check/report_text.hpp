// SPDX-License-Identifier: LGPL-2.1-or-later
// A check's findings and report as lines of text, the way every front end
// shows them: `FILE:LINE: error: PATH: message` and `FILE: loads on pisp`.
#ifndef TESSALY_CHECK_REPORT_TEXT_HPP
#define TESSALY_CHECK_REPORT_TEXT_HPP

#include <string>

#include "src/check/tuning_check.hpp"

namespace tessaly {

// One finding: `FILE:LINE: error: PATH: message`, the line and the path left
// out where the finding has none.
std::string formatFinding(const std::string& file, const Finding& finding);

// `FILE: loads on pisp (2 warnings)`, `FILE: does not load on pisp (1 error)`,
// or, for a target that libcamera does not know,
// `FILE: does not load (unknown target "PiSP"; 1 error)`.
std::string formatSummary(const std::string& file, const Report& report);

}  // namespace tessaly

#endif  // TESSALY_CHECK_REPORT_TEXT_HPP
