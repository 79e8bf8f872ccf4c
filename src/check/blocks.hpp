// SPDX-License-Identifier: LGPL-2.1-or-later
// The blocks that libcamera is given from a tuning file: which layout the
// file has, and its algorithm blocks in file order. Internal to the checking
// library and the libraries built on it.
#ifndef TESSALY_CHECK_BLOCKS_HPP
#define TESSALY_CHECK_BLOCKS_HPP

#include <string_view>
#include <vector>

#include "src/check/document.hpp"
#include "src/check/path.hpp"

namespace tessaly {

// The versions of the layout: below 2 is legacy, 3 and above refused.
constexpr double kFirstVersionedLayout = 2;
constexpr double kFirstUnknownVersion = 3;

// One block that libcamera is given, with where it stands.
struct Block {
    const Node* node;
    std::string_view name;
    Path path;
};

struct Layout {
    const Node* version = nullptr;  // the member, or the missing node
    double number = 1;              // as libcamera reads it: 1.0 when it is no number
    bool legacy() const { return number < kFirstVersionedLayout; }
};

Layout layoutFrom(const Node& root);

// The blocks in file order: the members of the entries of "algorithms" for
// version 2, the top-level members for the legacy layout. A list where an
// object is wanted gives members named "".
std::vector<Block> blocksOf(const Node& root, const Layout& layout);

}  // namespace tessaly

#endif  // TESSALY_CHECK_BLOCKS_HPP
