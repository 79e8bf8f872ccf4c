// SPDX-License-Identifier: LGPL-2.1-or-later
// The root that both conversions write, for the vc4 and the pisp target: a
// "version" 2, the "target", and "algorithms", an array of single-key entries.
#ifndef OVELIN_TUNING_ALGORITHM_LIST_HPP
#define OVELIN_TUNING_ALGORITHM_LIST_HPP

#include <string>

#include "tuning/tuning_tree.hpp"

namespace Ovelin {
namespace tuning {

// Fills the empty `root` with "version" 2 and `target`, and returns the
// "algorithms" node appended after them, still empty.
ptree& startAlgorithmList(ptree& root, const char* target);

// Appends to the algorithm list an entry holding `key` alone, and returns
// that key's parameter block, still empty.
ptree& appendEntry(ptree& algorithms, const std::string& key);

}  // namespace tuning
}  // namespace Ovelin

#endif  // OVELIN_TUNING_ALGORITHM_LIST_HPP
