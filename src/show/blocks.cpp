// SPDX-License-Identifier: LGPL-2.1-or-later
#include "blocks.hpp"

#include <algorithm>

#include "path.hpp"

namespace tessaly {

namespace {

// Whether the path `text` is `prefix` or a member or element below it.
bool isWithin(const std::string& text, const std::string& prefix) {
    if (text.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    // A matching start is not enough, since the prefix "a" also starts "ab"; the next character
    // must open a member or an element. The index is in range because the text is longer than the
    // prefix whenever the sizes differ.
    return text.size() == prefix.size() || text[prefix.size()] == '.' || text[prefix.size()] == '[';
}

}  // namespace

Blocks blocksOf(const Document& document, const Report& report) {
    Blocks result;
    const Node& root = document.tree().root();
    // Findings name a version-2 block by its element of "algorithms"; both
    // the element and its one member belong to the block.
    std::vector<std::string> prefixes;
    if (layoutOf(document).hasVersion) {
        const Node& algorithms = root["algorithms"];
        const Path list = Path().member("algorithms");
        // The list test sits in the loop condition, so a value that is not a list gives no blocks
        // and leaves the findings to the whole file.
        for (std::size_t i = 0; algorithms.isList() && i < algorithms.children.size(); ++i) {
            const Node& element = algorithms.children[i];
            const Path at = list.element(i);
            Block block;
            if (element.isObject() && !element.children.empty()) {
                block.name = element.children.front().key;
                block.value = &element.children.front();
                block.path = at.member(block.name).text();
            } else {
                block.value = &element;
                block.path = at.text();
            }
            // Entry i of prefixes belongs to block i, so both must grow together. The element's
            // path is kept rather than the longer block.path, to catch findings on the element
            // itself.
            prefixes.push_back(at.text());
            result.blocks.push_back(std::move(block));
        }
    } else if (root.isObject()) {
        for (const Node& member : root.children) {
            Block block;
            block.name = member.key;
            block.value = &member;
            block.path = Path().member(member.key).text();
            prefixes.push_back(block.path);
            result.blocks.push_back(std::move(block));
        }
    }
    for (const Finding& finding : report.findings) {
        const std::string path = finding.path.text();
        // The first matching prefix wins, so when a legacy key occurs twice its findings go to the
        // earlier block. An empty path matches nothing.
        const auto at = std::find_if(prefixes.begin(), prefixes.end(),
                                     [&](const std::string& prefix) { return !path.empty() && isWithin(path, prefix); });
        if (at == prefixes.end()) {
            result.fileFindings.push_back(&finding);
        } else {
            result.blocks[std::size_t(at - prefixes.begin())].findings.push_back(&finding);
        }
    }
    return result;
}

}  // namespace tessaly
