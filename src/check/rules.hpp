// SPDX-License-Identifier: LGPL-2.1-or-later
// Where the rules of the checking library put their findings, and the rules
// of each algorithm block. Internal to the library.
#ifndef TESSALY_CHECK_RULES_HPP
#define TESSALY_CHECK_RULES_HPP

#include <string>
#include <string_view>

#include "document.hpp"
#include "targets.hpp"
#include "tuning_check.hpp"

namespace tessaly {

// What libcamera does when a rule fails, as the remedies say it.
enum class Reaction { Refuse, Abort, Default, Loads };

// The findings of one check, kept and counted.
class Findings {
public:
    Findings(Report& report, const TargetSizes* sizes) : report_(&report), sizes_(sizes) {}

    const TargetSizes* sizes() const { return sizes_; }
    const std::string& target() const { return report_->target; }

    void add(Severity severity, std::uint32_t line, std::uint32_t column, Path path, std::string what,
             std::string remedy, bool aborts = false);
    // An error or warning at `node` for `reaction`: the remedy starts with
    // what libcamera does ("libcamera refuses the file"), then `hint`.
    void add(Reaction reaction, const Node& node, const Node& fallback, Path path, std::string what,
             const std::string& hint, const char* says = nullptr);

private:
    Report* report_;
    const TargetSizes* sizes_;
};

// The words of a reaction: "libcamera refuses the file", ...
std::string reactionText(Reaction reaction, const char* says = nullptr);

// Whether libcamera has an algorithm of this name.
bool isKnownAlgorithm(std::string_view name);

// Checks one enabled block of a known algorithm, whose member in the file
// is `block` (its key is the name) at `path`.
void checkAlgorithm(const Node& block, const Path& path, Findings& findings);

}  // namespace tessaly

#endif  // TESSALY_CHECK_RULES_HPP
