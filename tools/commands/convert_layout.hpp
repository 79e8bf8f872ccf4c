// SPDX-License-Identifier: LGPL-2.1-or-later
// A tuning file into the vc4 or the pisp layout, through the library's
// conversions: legacy to vc4, vc4 to pisp, or both one after the other.
#ifndef TESSALY_CONVERT_LAYOUT_HPP
#define TESSALY_CONVERT_LAYOUT_HPP

#include <string>

#include "src/check/tuning_check.hpp"

namespace tessaly {

// The text of `document` in the `wanted` layout ("vc4" or "pisp"). A text
// that has that layout already is said so ("its tree is written unchanged")
// and returned unchanged. Throws
// Failure, naming the text by `name`, for a text that is no JSON object, a
// layout that does not convert to the one wanted, or a conversion that fails.
// The last has `checkHint` as its hint, which names the complete command
// that shows what libcamera makes of the text. The document is one that
// prepareTuningText accepted: strict JSON.
std::string convertLayout(const Document& document, const std::string& name, const std::string& wanted,
                          const std::string& checkHint);

}  // namespace tessaly

#endif  // TESSALY_CONVERT_LAYOUT_HPP
