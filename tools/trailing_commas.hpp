// SPDX-License-Identifier: LGPL-2.1-or-later
// --repair: the trailing commas that libcamera accepts and the tool's
// library refuses, removed before the text reaches the library.
#ifndef TESSALY_TRAILING_COMMAS_HPP
#define TESSALY_TRAILING_COMMAS_HPP

#include <string>
#include <vector>

namespace tessaly {

struct RepairedText {
    std::string text;
    std::vector<unsigned long> lines;  // the lines whose comma was removed, counted from 1
};

// Removes every comma that, outside strings, has only blanks between it and
// a "]" or "}". Nothing else of the text changes.
RepairedText removeTrailingCommas(const std::string& text);

// "removed the trailing commas on lines 3, 17 and 40" (empty when none was).
std::string describeRepair(const RepairedText& repaired);

// "line 3", or "lines 3, 17 and 40": each line once, in the order given
// (ascending), however many commas it had.
std::string linesPhrase(const std::vector<unsigned long>& lines);

}  // namespace tessaly

#endif  // TESSALY_TRAILING_COMMAS_HPP
