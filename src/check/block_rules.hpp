// SPDX-License-Identifier: LGPL-2.1-or-later
// The rules between blocks, which no algorithm's reading checks: the order
// in which the algorithms run at each frame, where one uses what an earlier
// one found, and the AGC channels that the HDR modes name. Internal to the
// library.
#ifndef TESSALY_CHECK_BLOCK_RULES_HPP
#define TESSALY_CHECK_BLOCK_RULES_HPP

#include <string_view>
#include <vector>

#include "src/check/document.hpp"
#include "src/check/findings.hpp"
#include "src/check/path.hpp"

namespace tessaly {

// A block that libcamera creates: enabled, of a known algorithm, the first
// of its type.
struct CreatedBlock {
    const Node* node;
    std::string_view name;
    Path path;
};

// The block of that name, or nullptr.
const CreatedBlock* createdBlock(const std::vector<CreatedBlock>& blocks, std::string_view name);

// A block that, at each frame, uses what an earlier one found: without it,
// earlier in the list, libcamera logs `says` at every frame and uses
// `instead`; `lacks` is the same in a diff's words. The check and the diff
// read this one table.
struct BlockNeed {
    const char* block;
    const char* earlier;
    const char* target;  // the target where it matters, or nullptr for both
    const char* says;
    const char* instead;
    const char* lacks;
};

// Every such pair of blocks.
const std::vector<BlockNeed>& blockNeeds();

// The rules between the blocks of a file, in the order libcamera runs them.
void checkBetweenBlocks(const std::vector<CreatedBlock>& blocks, Findings& findings);

}  // namespace tessaly

#endif  // TESSALY_CHECK_BLOCK_RULES_HPP
