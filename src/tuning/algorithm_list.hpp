// The version-2 layout that both conversions write: a root with "version",
// "target" and "algorithms", the last an array of single-key entries.
#ifndef OVELIN_TUNING_VERSION2_LAYOUT_HPP
#define OVELIN_TUNING_VERSION2_LAYOUT_HPP

#include <string>

#include "tuning/tuning_tree.hpp"

namespace Ovelin {
namespace tuning {

// Fills the empty `root` with "version" 2 and `target`, and returns the
// "algorithms" node appended after them, still empty.
ptree& startVersion2Root(ptree& root, const char* target);

// Appends to the algorithm list an entry holding `key` alone, and returns
// that key's parameter block, still empty.
ptree& appendEntry(ptree& algorithms, const std::string& key);

}  // namespace tuning
}  // namespace Ovelin

#endif  // OVELIN_TUNING_VERSION2_LAYOUT_HPP
