// SPDX-License-Identifier: LGPL-2.1-or-later
// convert: a legacy tuning text (one flat object of blocks) into a vc4 one
// (version 2, target "bcm2835").
#include "ovelin_tessaly.hpp"

#include "tuning/tuning_tree.hpp"
#include "tuning/algorithm_list.hpp"

namespace Ovelin {

int OvelinUtils::convert(std::string& text) {
    using tuning::ptree;

    if (text.empty()) {
        return 1;
    }
    ptree input;
    tuning::parseTuningText(text, input);
    // Only a top-level member counts, whatever its value.
    if (input.find("version") != input.not_found()) {
        return 1;
    }

    // Every top-level member becomes an entry of its own, in order. The
    // input tree is ours, so each block is moved, not copied. Data of the
    // root itself (a top-level scalar) is not carried over.
    ptree output;
    ptree& algorithms = tuning::startAlgorithmList(output, "bcm2835");
    for (ptree::value_type& member : input) {
        tuning::appendEntry(algorithms, member.first).swap(member.second);
    }

    text = tuning::printTuningTree(output);
    return 0;
}

}  // namespace Ovelin
