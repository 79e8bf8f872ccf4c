// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/hdr_modes.hpp"

#include <algorithm>
#include <locale>
#include <sstream>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "ovelin_tessaly.hpp"

namespace tessaly {

namespace {

namespace pt = boost::property_tree;

// Parses a tuning text and the built-in template into property trees, then copies into the HDR
// blocks of the text's algorithm list the template modes whose names they lack. The result starts
// out holding the unchanged input, so every early return hands the caller's own text back. Only a
// successful write replaces the text and fills in the list of names, both together.
constexpr const char* kHdrBlock = "rpi.hdr";

// The text as the library's reader takes it, or false.
bool parsed(const std::string& text, pt::ptree& tree) {
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    try {
        pt::read_json(stream, tree);
    } catch (const pt::ptree_error&) {
        return false;
    }
    return true;
}

bool hasMode(const pt::ptree& block, const std::string& name) {
    return std::any_of(block.begin(), block.end(), [&](const pt::ptree::value_type& mode) { return mode.first == name; });
}

}  // namespace

AddedHdrModes withTemplateHdrModes(const std::string& text) {
    AddedHdrModes result;
    result.text = text;
    pt::ptree tree;
    pt::ptree templateTree;
    if (!parsed(text, tree) || !parsed(json_template, templateTree)) {
        return result;
    }
    // find() compares whole keys among the direct children; get_child() would split "rpi.hdr" at
    // its dot and look for "hdr" inside "rpi".
    const auto templateBlock = templateTree.find(kHdrBlock);
    const auto algorithms = tree.find("algorithms");
    if (templateBlock == templateTree.not_found() || algorithms == tree.not_found()) {
        return result;
    }
    std::vector<std::string> added;
    for (pt::ptree::value_type& entry : algorithms->second) {
        for (pt::ptree::value_type& block : entry.second) {
            // A block that is a scalar holds no modes, and gets none.
            if (block.first != kHdrBlock || (block.second.empty() && !block.second.data().empty())) {
                continue;
            }
            result.hasBlock = true;
            for (const pt::ptree::value_type& mode : templateBlock->second) {
                if (!hasMode(block.second, mode.first)) {
                    block.second.push_back(mode);
                    // Two blocks may lack the same mode: both get it, but its name is listed once.
                    if (std::find(added.begin(), added.end(), mode.first) == added.end()) {
                        added.push_back(mode.first);
                    }
                }
            }
        }
    }
    // Writing the tree would put quotation marks around numbers and lose the layout, so a text
    // that gains nothing is not rewritten.
    if (added.empty()) {
        return result;
    }
    std::ostringstream out;
    out.imbue(std::locale::classic());
    try {
        pt::write_json(out, tree, false);
    } catch (const pt::ptree_error&) {
        return result;
    }
    result.text = out.str();
    result.modes = std::move(added);
    return result;
}

}  // namespace tessaly
