// SPDX-License-Identifier: LGPL-2.1-or-later
// The algorithm blocks of a tuning file as the page shows them: the blocks
// that libcamera is given, in file order, each with the findings of a check
// that are about it, and the findings about the whole file.
#ifndef TESSALY_SHOW_PAGE_BLOCKS_HPP
#define TESSALY_SHOW_PAGE_BLOCKS_HPP

#include <string>
#include <string_view>
#include <vector>

#include "src/check/document.hpp"
#include "src/check/tuning_check.hpp"

namespace tessaly {

struct PageBlock {
    std::string_view name;               // the key as the file writes it, "rpi.alsc"
    const Node* value = nullptr;         // its value
    std::vector<const Finding*> findings;  // the findings within it, in the order of the report
};

struct PageBlocks {
    std::vector<PageBlock> blocks;
    std::vector<const Finding*> fileFindings;  // the findings about no one block
};

// The blocks of `document` with the findings of `report` placed among them.
// A finding about an entry of "algorithms" itself goes to its first block.
PageBlocks pageBlocks(const Document& document, const Report& report);

}  // namespace tessaly

#endif  // TESSALY_SHOW_PAGE_BLOCKS_HPP
