// SPDX-License-Identifier: LGPL-2.1-or-later
// A tuning file into the vc4 or the pisp layout through the library's
// conversions (legacy to vc4, vc4 to pisp, or both one after the other),
// with every refusal told in the file's own terms. It prints nothing and
// throws only std::bad_alloc: the caller shows the result.
#ifndef TESSALY_CHECK_CONVERSION_HPP
#define TESSALY_CHECK_CONVERSION_HPP

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "src/check/tuning_check.hpp"

namespace tessaly {

struct Conversion {
    enum class Result {
        Converted,     // `text` is the converted text
        AlreadyThere,  // the text has the wanted layout: `text` is it, unchanged
        Refused,       // `message`, `hints` and `fault` say why
    };
    Result result = Result::Refused;
    std::string text;
    std::string message;             // what is wrong, naming the text as the caller named it
    std::vector<std::string> hints;  // what to do
    std::optional<Finding> fault;    // the member at fault, where one is known
    bool unexplained = false;        // the library refused it for a reason not found in the file
};

// The library's conversion of a legacy text into the version-2 layout: a
// member of the library's facade, given by the caller, which owns it.
using LegacyConversion = std::function<int(std::string&)>;

// `document` (one that is strict JSON) in the `wanted` layout ("vc4" or
// "pisp"), naming the text by `name` in messages.
Conversion convertTuning(const Document& document, const std::string& name, const std::string& wanted,
                         const LegacyConversion& legacyToVc4);

}  // namespace tessaly

#endif  // TESSALY_CHECK_CONVERSION_HPP
