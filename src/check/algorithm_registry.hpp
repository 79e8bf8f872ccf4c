// SPDX-License-Identifier: LGPL-2.1-or-later
// The registry of the algorithm rules: each file of src/check/rules/, named
// as libcamera names the algorithm's source file, registers the table of
// its algorithm with TESSALY_REGISTER_RULES, and src/check/CMakeLists.txt
// lists the file. Internal to the library.
#ifndef TESSALY_CHECK_ALGORITHM_REGISTRY_HPP
#define TESSALY_CHECK_ALGORITHM_REGISTRY_HPP

#include <string>
#include <string_view>
#include <vector>

#include "src/check/rule_table.hpp"

namespace tessaly {

// The rules of one algorithm.
struct AlgorithmRules {
    const char* name;    // the block's name: "rpi.agc"
    const Table& table;  // applied to every enabled block of that name
};

// Registers `table` as the rules of the algorithm `name` from the rule file
// `file` (its name without ".cpp"); used once, in namespace tessaly, at the
// end of the file.
#define TESSALY_REGISTER_RULES(file, name, table)    \
    extern const AlgorithmRules kRulesOf_##file;      \
    const AlgorithmRules kRulesOf_##file { name, table }

// Whether libcamera has an algorithm of this name.
bool isKnownAlgorithm(std::string_view name);

// Checks one enabled block of a known algorithm, whose member in the file
// is `block` (its key is the name) at `path`.
void checkAlgorithm(const Node& block, const Path& path, Findings& findings);

// How libcamera reads the member of a block of `algorithm` at `steps`
// (member keys from the block down, and an index or a name for each entry
// of a list or of modes): None for a member that no rule reads as a
// scalar, or an unknown algorithm.
ScalarKind memberKind(std::string_view algorithm, const std::vector<std::string>& steps);

// Every algorithm's rules, in the order of the list of rule files.
std::vector<const AlgorithmRules*> allAlgorithmRules();

}  // namespace tessaly

#endif  // TESSALY_CHECK_ALGORITHM_REGISTRY_HPP
