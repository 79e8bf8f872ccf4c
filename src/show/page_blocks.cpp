// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/show/page_blocks.hpp"

#include "src/check/blocks.hpp"
#include "src/check/path.hpp"

namespace tessaly {

namespace {

// Whether the path `text` is `prefix` or a member or element below it.
bool isWithin(const std::string& text, const std::string& prefix) {
    if (prefix.empty() || text.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    return text.size() == prefix.size() || text[prefix.size()] == '.' || text[prefix.size()] == '[';
}

// The block and, for the first block of an entry of "algorithms", the entry:
// the paths whose findings go to the block.
struct Place {
    std::string block;
    std::string entry;
};

}  // namespace

PageBlocks pageBlocks(const Document& document, const Report& report) {
    PageBlocks result;
    const Node& root = document.tree().root();
    std::vector<Place> places;
    for (const Block& block : blocksOf(root, layoutFrom(root))) {
        Place place{block.path.text(), ""};
        const std::string member = "." + pathKey(block.name);
        if (place.block.size() > member.size() && place.block.compare(place.block.size() - member.size(), member.size(), member) == 0) {
            place.entry = place.block.substr(0, place.block.size() - member.size());
            for (const Place& earlier : places) {
                if (earlier.entry == place.entry) {
                    place.entry.clear();  // the entry's findings went to its first block
                    break;
                }
            }
        }
        places.push_back(std::move(place));
        result.blocks.push_back({block.name, block.node, {}});
    }
    for (const Finding& finding : report.findings) {
        const std::string path = finding.path.text();
        std::size_t at = 0;
        while (at < places.size() && !isWithin(path, places[at].block) && !isWithin(path, places[at].entry)) {
            ++at;
        }
        if (at == places.size()) {
            result.fileFindings.push_back(&finding);
        } else {
            result.blocks[at].findings.push_back(&finding);
        }
    }
    return result;
}

}  // namespace tessaly
