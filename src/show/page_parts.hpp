// SPDX-License-Identifier: LGPL-2.1-or-later
// What the page of one file and the page of two share: the head with its
// style and security policy, and the findings as a list.
#ifndef TESSALY_SHOW_PAGE_PARTS_HPP
#define TESSALY_SHOW_PAGE_PARTS_HPP

#include <string>
#include <string_view>
#include <vector>

#include "src/check/tuning_check.hpp"
#include "src/tuning/grid_sizes.hpp"

namespace tessaly {

// The page up to the start of its body, titled `title` (HTML-safe).
std::string pageStart(const std::string& title);

// One finding as an item of a list: its severity, line, path and message.
std::string findingItem(const Finding& finding);

// The findings as a list, or "No findings.".
std::string findingList(const std::vector<const Finding*>& findings);

// The grid of the tables of the report's target; vc4's for a file whose
// target libcamera does not know, as libcamera assumes.
const Ovelin::tuning::GridSizes& gridOf(const Report& report);

// A block's name as a heading shows it.
std::string blockName(std::string_view name);

}  // namespace tessaly

#endif  // TESSALY_SHOW_PAGE_PARTS_HPP
