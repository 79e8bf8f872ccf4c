// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/blocks.hpp"

#include "src/check/value_readers.hpp"

namespace tessaly {

namespace {

// Lists the algorithm blocks of either layout as one flat list. layoutFrom() must come first,
// since blocksOf() takes from its result whether to read the top-level members or those inside
// each entry of "algorithms". The results point into the node tree, which must outlive them.
void addMembers(const Node& holder, const Path& path, std::vector<Block>& blocks) {
    const std::vector<Node>& members = entriesOf(holder);
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Node& member = members[i];
        blocks.push_back({&member, holder.isObject() ? member.key : std::string_view(), entryPath(path, holder, i)});
    }
}

}  // namespace

Layout layoutFrom(const Node& root) {
    Layout layout;
    layout.version = &root["version"];
    const Reading version = readAs(Reader::Number, *layout.version);
    // A version that does not read as a number leaves `number` at 1, so the file counts as legacy.
    if (version.ok) {
        layout.number = version.number;
    }
    return layout;
}

std::vector<Block> blocksOf(const Node& root, const Layout& layout) {
    std::vector<Block> blocks;
    if (layout.legacy()) {
        addMembers(root, Path(), blocks);
        return blocks;
    }
    const Node& algorithms = root["algorithms"];
    const Path base = Path().member("algorithms");
    const std::vector<Node>& entries = entriesOf(algorithms);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Entries are flattened in order: [{a, b}, {c}] gives a, b, c, each with the path of its
        // own entry.
        addMembers(entries[i], entryPath(base, algorithms, i), blocks);
    }
    return blocks;
}

}  // namespace tessaly
