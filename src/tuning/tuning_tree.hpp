// SPDX-License-Identifier: LGPL-2.1-or-later
// Conventions shared by every tuning conversion: how a tuning text becomes a
// tree and back, and how numbers are stored in and read from tree nodes.
#ifndef OVELIN_TUNING_TUNING_TREE_HPP
#define OVELIN_TUNING_TUNING_TREE_HPP

#include <sstream>
#include <string>

#include <boost/property_tree/ptree.hpp>

#include "tuning/nesting_guard.hpp"

namespace Ovelin {
namespace tuning {

using boost::property_tree::ptree;

// Parses a JSON text into `tree`, replacing its content. Throws
// json_parser_error for a malformed text or one nested deeper than
// kMaxNestingDepth; `tree` is then left as it was.
void parseTuningText(const std::string& text, ptree& tree);

// Prints a tree as compact JSON (no white space between tokens, every leaf a
// string) followed by one line feed. Throws json_parser_error when the tree
// cannot be represented in JSON.
std::string printTuningTree(const ptree& tree);

// Appends an empty child under `key` and returns it, so that a subtree can
// be built in place or swapped in without copying.
ptree& appendChild(ptree& parent, const std::string& key);

// The text of a double as the tree stores it: 17 significant digits in
// general notation (as printf's %.17g), '.' as decimal point whatever the
// global locale.
std::string formatNumber(double value);

// Stores a double as the node's data, formatted as above.
void storeNumber(ptree& node, double value);

// Reads doubles from node data with '.' as decimal point whatever the global
// locale. One reader keeps one stream, so reading many values costs no
// stream set-up per value. Not to be shared between threads.
class NumberReader {
public:
    NumberReader();
    NumberReader(const NumberReader&) = delete;
    NumberReader& operator=(const NumberReader&) = delete;

    // Throws ptree_bad_data unless the whole data, blanks around it aside,
    // is a number.
    double read(const ptree& node);

private:
    std::istringstream stream_;
};

}  // namespace tuning
}  // namespace Ovelin

#endif  // OVELIN_TUNING_TUNING_TREE_HPP
