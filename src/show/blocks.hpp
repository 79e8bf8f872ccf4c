// SPDX-License-Identifier: LGPL-2.1-or-later
// The algorithm blocks of a tuning file in the order of the file, each with
// the findings of a check that are about it, and those about the whole file.
#ifndef TESSALY_SHOW_BLOCKS_HPP
#define TESSALY_SHOW_BLOCKS_HPP

#include <string>
#include <string_view>
#include <vector>

#include "document.hpp"
#include "tuning_check.hpp"

namespace tessaly {

struct Block {
    std::string_view name;               // the key as the file writes it, "rpi.alsc"
    const Node* value = nullptr;         // its value
    std::string path;                    // as findings name it: algorithms[9]."rpi.alsc", or "rpi.alsc" in the legacy layout
    std::vector<const Finding*> findings;  // the findings within it, in the order of the report
};

struct Blocks {
    std::vector<Block> blocks;
    std::vector<const Finding*> fileFindings;  // the findings about no one block
};

// The blocks of `document`, version 2 (the list "algorithms") or legacy (the
// top-level members), with the findings of `report` placed among them.
Blocks blocksOf(const Document& document, const Report& report);

}  // namespace tessaly

#endif  // TESSALY_SHOW_BLOCKS_HPP
