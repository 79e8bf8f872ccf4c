// SPDX-License-Identifier: LGPL-2.1-or-later
// The rules of the file level, one row each, in the terms of the algorithm
// rules: what libcamera does (refuses, aborts, uses its default, loads) with
// the text, the layout, the target and the list of blocks. Internal to the
// library.
#ifndef TESSALY_CHECK_FILE_RULES_HPP
#define TESSALY_CHECK_FILE_RULES_HPP

#include <initializer_list>
#include <string>

#include "src/check/findings.hpp"

namespace tessaly {

enum class FileRule {
    Unreadable,
    TooDeep,
    NotJson,
    TooDeepForLibrary,
    TrailingComma,
    RepeatedKey,
    NotObject,
    VersionTooNew,
    VersionNotNumber,
    LegacyLayout,
    LegacyWithAlgorithms,
    NoAlgorithms,
    AlgorithmsNotList,
    NoTarget,
    TargetNotText,
    UnknownTarget,
    OtherTarget,
    RepeatedAlgorithm,
    EnabledNotBoolean,
    UnknownBlock,
    NeuralAwb,
    SdnWithoutDenoise,
    DenoiseWithoutSdn,
    DefaultModeChanged,
};

struct FileRuleRow {
    FileRule id;
    Reaction reaction;  // what libcamera does with such a file
    const char* what;    // "{}" are filled in order
    const char* remedy;  // "{}" continue the same order
};

// The finding of a rule, with `values` filling the "{}".
Finding fileFinding(FileRule id, std::uint32_t line, std::uint32_t column, Path path,
                    std::initializer_list<std::string> values = {});

}  // namespace tessaly

#endif  // TESSALY_CHECK_FILE_RULES_HPP
