// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/algorithm_registry.hpp"

#include <iterator>

namespace tessaly {

// src/check/algorithm_list.inc, made by src/check/CMakeLists.txt from its
// list of rule files, holds one TESSALY_ALGORITHM(file) for each.
#define TESSALY_ALGORITHM(file) extern const AlgorithmRules kRulesOf_##file;
#include "src/check/algorithm_list.inc"
#undef TESSALY_ALGORITHM

namespace {

// The same list is included a second time, with the macro now giving addresses, so the
// declarations above and these entries cannot drift apart. The array holds addresses alone, so
// filling it does not depend on any rule file being initialised first.
const AlgorithmRules* const kAlgorithms[] = {
#define TESSALY_ALGORITHM(file) &kRulesOf_##file,
#include "src/check/algorithm_list.inc"
#undef TESSALY_ALGORITHM
};

const AlgorithmRules* algorithmNamed(std::string_view name) {
    for (const AlgorithmRules* algorithm : kAlgorithms) {
        if (name == algorithm->name) {
            return algorithm;
        }
    }
    return nullptr;
}

}  // namespace

bool isKnownAlgorithm(std::string_view name) {
    return algorithmNamed(name) != nullptr;
}

void checkAlgorithm(const Node& block, const Path& path, Findings& findings) {
    const AlgorithmRules* algorithm = algorithmNamed(block.key);
    // An unknown name adds no finding here; a caller that wants one asks isKnownAlgorithm.
    if (algorithm != nullptr) {
        applyTable(algorithm->table, Scope{block, path, findings});
    }
}

// The vector is a fresh copy, but its pointers lead to objects of static storage, which outlive
// it.
std::vector<const AlgorithmRules*> allAlgorithmRules() {
    return {std::begin(kAlgorithms), std::end(kAlgorithms)};
}

ScalarKind memberKind(std::string_view algorithm, const std::vector<std::string>& steps) {
    const AlgorithmRules* rules = algorithmNamed(algorithm);
    return rules != nullptr ? kindOf(rules->table, steps) : ScalarKind::None;
}

}  // namespace tessaly
