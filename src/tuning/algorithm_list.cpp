// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tuning/algorithm_list.hpp"

namespace Ovelin {
namespace tuning {

ptree& startAlgorithmList(ptree& root, const char* target) {
    // Stored as the text "2", since general notation drops the trailing zero.
    storeNumber(appendChild(root, "version"), 2.0);
    appendChild(root, "target").data() = target;
    return appendChild(root, "algorithms");
}

ptree& appendEntry(ptree& algorithms, const std::string& key) {
    // The empty key is how the tree marks an array element.
    return appendChild(appendChild(algorithms, std::string()), key);
}

}  // namespace tuning
}  // namespace Ovelin
